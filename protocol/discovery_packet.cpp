#include "protocol/discovery_packet.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct StartLine {
    std::string_view text;
    const char* type;
};

constexpr StartLine kStartLines[] = {
    {"M-SEARCH * HTTP/1.1\r\n", "M-SEARCH"},
    {"NOTIFY * HTTP/1.1\r\n", "NOTIFY"},
    {"HTTP/1.1 200 OK\r\n", "RESPONSE"},
};

bool IsTrimmed(unsigned char c) {
    if (c >= 0x80) {
        return false;
    }
    return c <= ' ' || c == 0x7f;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string Printable(const char* text, size_t length) {
    std::string out(text, length);
    for (char& c : out) {
        if (c == '\0') {
            c = '.';
        }
    }
    return out;
}

} // namespace

void SsdpLog(const char* format, ...) {
    // The program prints nothing in normal use; a developer asks for these lines.
    static const bool wanted = std::getenv(kSsdpLogVariable) != nullptr;
    if (!wanted)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputs("\n", stderr);
}

int64_t SsdpNowMs() {
    using namespace std::chrono;
    static std::once_flag once;
    static int64_t anchorWallMs = 0;
    static steady_clock::time_point anchorTick;
    std::call_once(once, [] {
        anchorWallMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        anchorTick = steady_clock::now();
    });
    return anchorWallMs + duration_cast<milliseconds>(steady_clock::now() - anchorTick).count();
}

std::string_view SsdpTrimRange(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsTrimmed(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && IsTrimmed(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

namespace {

// At most `limit` bytes, never ending inside a UTF-8 character: a device's name cut in a
// character would no longer be text.
std::string_view CutAtCharacter(std::string_view text, size_t limit) {
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

int SsdpParseHeaderLine(std::string_view line, SsdpPacket* packet) {
    if (!line.empty() && line[0] == ':') {
        SsdpLog("the first character of line should not be colon");
        return -1;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return -1;
    }
    std::string_view name = SsdpTrimRange(line.substr(0, colon));
    std::string_view value = SsdpTrimRange(line.substr(colon + 1));
    if (name.empty() || value.empty()) {
        return -1;
    }
    if (EqualsNoCase(name, "st")) {
        packet->st.assign(CutAtCharacter(value, kSsdpMaxSt));
        return 0;
    }
    if (EqualsNoCase(name, "data")) {
        packet->data.assign(CutAtCharacter(value, kSsdpMaxData));
        return 0;
    }
    return -1;
}

int SsdpParsePacket(const char* text, size_t length, SsdpPacket* packet) {
    if (packet == nullptr || text == nullptr) {
        SsdpLog("packet should not be NULL");
        return -1;
    }
    size_t textLength = strnlen(text, length);
    if (textLength != length) {
        SsdpLog("data_len (%d) is not match to the data length (%d)", static_cast<int>(length),
                static_cast<int>(textLength));
        return -1;
    }
    std::string_view datagram(text, length);
    const StartLine* start = nullptr;
    for (const StartLine& candidate : kStartLines) {
        if (datagram.size() > candidate.text.size() &&
            datagram.substr(0, candidate.text.size()) == candidate.text) {
            start = &candidate;
            break;
        }
    }
    if (start == nullptr) {
        SsdpLog("received unknown ssdp packet %s", Printable(text, length).c_str());
        return -1;
    }
    *packet = SsdpPacket();
    packet->type = start->type;
    // Every line ended by CR LF counts (the start line too); a last line without one is not read.
    size_t pos = 0;
    for (;;) {
        size_t end = datagram.find("\r\n", pos);
        if (end == std::string_view::npos) {
            break;
        }
        SsdpParseHeaderLine(datagram.substr(pos, end - pos), packet);
        pos = end + 2;
    }
    packet->timestamp = SsdpNowMs();
    if (packet->timestamp < 0) {
        SsdpLog("got invalid timestamp %lld", static_cast<long long>(packet->timestamp));
        return -1;
    }
    return 0;
}

int SsdpPacketTypeOf(const SsdpPacket& packet) {
    if (packet.type == "M-SEARCH") {
        return kSsdpSearch;
    }
    if (packet.type == "NOTIFY") {
        return kSsdpNotify;
    }
    if (packet.type == "RESPONSE") {
        return kSsdpResponse;
    }
    return 0;
}

namespace {

std::string FormatRequest(const char* startLine, const std::string& st, const std::string& data,
                          int port) {
    char buffer[kSsdpDatagramSize];
    int n = std::snprintf(buffer, sizeof buffer, "%sHOST:%s:%d\r\nST:%s\r\nDATA:%s\r\n", startLine,
                          kSsdpGroup, port, st.c_str(), data.c_str());
    return std::string(buffer, n < 0 ? 0 : std::min<size_t>(n, sizeof buffer - 1));
}

} // namespace

std::string SsdpFormatSearch(const std::string& st, const std::string& data, int port) {
    return FormatRequest("M-SEARCH * HTTP/1.1\r\n", st, data, port);
}

std::string SsdpFormatNotify(const std::string& st, const std::string& data, int port) {
    return FormatRequest("NOTIFY * HTTP/1.1\r\n", st, data, port);
}

std::string SsdpFormatResponse(const std::string& st, const std::string& ip,
                               const std::string& data) {
    char buffer[kSsdpDatagramSize];
    int n =
        std::snprintf(buffer, sizeof buffer, "HTTP/1.1 200 OK\r\nST:%s\r\nIP:%s\r\nDATA:%s\r\n\r\n",
                      st.c_str(), ip.c_str(), data.c_str());
    return std::string(buffer, n < 0 ? 0 : std::min<size_t>(n, sizeof buffer - 1));
}
