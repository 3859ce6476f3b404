// Discovery datagrams come from anyone on the network.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "protocol/discovery_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        // The parser's debug lines go to standard output; keep the fuzzer's own output readable.
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)quiet;
    // Exactly the received bytes, with no terminator after them, as large as a datagram can be.
    size_t length = size < kSsdpDatagramSize - 1 ? size : kSsdpDatagramSize - 1;
    std::vector<char> datagram(data, data + length);
    SsdpPacket packet;
    if (SsdpParsePacket(datagram.data(), datagram.size(), &packet) == 0) {
        if (packet.st.size() > kSsdpMaxSt || packet.data.size() > kSsdpMaxData ||
            SsdpPacketTypeOf(packet) == 0) {
            __builtin_trap();
        }
    }
    return 0;
}
