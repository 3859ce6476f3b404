#pragma once

// Messages of adb's transport as a device reads and writes them: a 24-byte header of six
// little-endian words, then the payload.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t kAdbCnxn = 0x4E584E43;
constexpr uint32_t kAdbAuth = 0x48545541;
constexpr uint32_t kAdbOpen = 0x4E45504F;
constexpr uint32_t kAdbOkay = 0x59414B4F;
constexpr uint32_t kAdbClse = 0x45534C43;
constexpr uint32_t kAdbWrte = 0x45545257;

constexpr uint32_t kAdbVersion = 0x01000001;
constexpr size_t kAdbHeaderSize = 24;
// The largest payload this side takes or sends; the host's own limit may lower it.
constexpr uint32_t kAdbMaxPayload = 256 * 1024;

struct AdbMessage {
    uint32_t command = 0;
    uint32_t arg0 = 0;
    uint32_t arg1 = 0;
    std::string data;
};

// The header and payload of message, with the payload's byte sum as its check.
std::string EncodeAdbMessage(const AdbMessage& message);

enum class AdbHeaderResult {
    Ok,
    UnknownCommand, // not one of the six commands, or magic not the command's complement
    TooLong,        // payload length above the limit
};

// Reads a 24-byte header; on Ok, *message holds the command and arguments and *dataLength the
// payload length that follows.
AdbHeaderResult DecodeAdbHeader(const uint8_t* header, uint32_t maxPayload, AdbMessage* message,
                                uint32_t* dataLength);

// The service name of an OPEN payload: the text up to its first NUL.
std::string AdbServiceName(const std::string& payload);
