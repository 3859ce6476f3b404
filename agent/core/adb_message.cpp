#include "agent/core/adb_message.h"

namespace {

void PutWord(std::string* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out->push_back(char((value >> (8 * i)) & 0xFF));
}

uint32_t Word(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

bool KnownCommand(uint32_t command) {
    switch (command) {
    case kAdbCnxn:
    case kAdbAuth:
    case kAdbOpen:
    case kAdbOkay:
    case kAdbClse:
    case kAdbWrte:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string EncodeAdbMessage(const AdbMessage& message) {
    uint32_t check = 0;
    for (char c : message.data)
        check += uint8_t(c);
    std::string out;
    out.reserve(kAdbHeaderSize + message.data.size());
    PutWord(&out, message.command);
    PutWord(&out, message.arg0);
    PutWord(&out, message.arg1);
    PutWord(&out, uint32_t(message.data.size()));
    PutWord(&out, check);
    PutWord(&out, message.command ^ 0xFFFFFFFFu);
    out += message.data;
    return out;
}

AdbHeaderResult DecodeAdbHeader(const uint8_t* header, uint32_t maxPayload, AdbMessage* message,
                                uint32_t* dataLength) {
    uint32_t command = Word(header);
    if (!KnownCommand(command) || Word(header + 20) != (command ^ 0xFFFFFFFFu))
        return AdbHeaderResult::UnknownCommand;
    uint32_t length = Word(header + 12);
    if (length > maxPayload)
        return AdbHeaderResult::TooLong;
    // The check word is not verified: hosts from version 0x01000001 on send 0.
    message->command = command;
    message->arg0 = Word(header + 4);
    message->arg1 = Word(header + 8);
    message->data.clear();
    *dataLength = length;
    return AdbHeaderResult::Ok;
}

std::string AdbServiceName(const std::string& payload) {
    return payload.substr(0, payload.find('\0'));
}
