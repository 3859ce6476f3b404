#pragma once

// The datagrams of device discovery: an SSDP-like text protocol on 239.255.255.250:1900.
// A searcher multicasts "M-SEARCH", an agent answers "HTTP/1.1 200 OK" or announces "NOTIFY".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr const char* kSsdpGroup = "239.255.255.250";
constexpr int kSsdpPort = 1900;
constexpr const char* kSsdpSearchTarget = "SSDP_NAME";
constexpr size_t kSsdpDatagramSize = 2048; // datagrams are formatted into and read from this

// Packet types handed to the packet callback.
enum SsdpPacketType { kSsdpSearch = 1, kSsdpNotify = 2, kSsdpResponse = 3 };

struct SsdpPacket {
    std::string type; // "M-SEARCH", "NOTIFY" or "RESPONSE"
    std::string st;   // at most 127 bytes, cut between UTF-8 characters
    std::string data; // at most 511 bytes, cut between UTF-8 characters
    int64_t timestamp = 0;
    std::string sender; // the sender's IPv4 address text
};

constexpr size_t kSsdpMaxSt = 127;
constexpr size_t kSsdpMaxData = 511;

// Parses one datagram of `length` bytes. Returns 0, or -1 (logged) when the datagram holds a NUL,
// has no known start line or nothing after it. Never reads past `length`.
int SsdpParsePacket(const char* text, size_t length, SsdpPacket* packet);

// One header line without its CR LF; sets ST or DATA of the packet. Returns 0, -1 when ignored.
int SsdpParseHeaderLine(std::string_view line, SsdpPacket* packet);

// Drops leading and trailing control characters and white space. Bytes from 0x80 up count as
// printable, so UTF-8 names keep their last character.
std::string_view SsdpTrimRange(std::string_view text);

// The type number of a parsed packet (1 to 3), 0 for anything else.
int SsdpPacketTypeOf(const SsdpPacket& packet);

// The datagrams this side writes. Every line ends in CR LF.
std::string SsdpFormatSearch(const std::string& st, const std::string& data, int port);
std::string SsdpFormatNotify(const std::string& st, const std::string& data, int port);
std::string SsdpFormatResponse(const std::string& st, const std::string& ip,
                               const std::string& data);

// Debug lines of the engine: printf-style, written to standard error with a line break, only when
// the environment has kSsdpLogVariable (a developer's diagnosis; the program is quiet otherwise).
constexpr const char* kSsdpLogVariable = "QUOBIN_DEBUG_DISCOVERY";
void SsdpLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Milliseconds on a clock anchored to the wall clock at first use and then monotonic.
int64_t SsdpNowMs();
