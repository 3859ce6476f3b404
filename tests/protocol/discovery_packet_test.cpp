#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "protocol/discovery.h"
#include "protocol/discovery_packet.h"

namespace {

struct ParseCase {
    const char* what;
    std::string datagram;
    int result;
    const char* type;
    std::string st;
    std::string data;
};

TEST(DiscoveryPacketTest, ParsesDatagrams) {
    const ParseCase cases[] = {
        {"answer", "HTTP/1.1 200 OK\r\nST:SSDP_NAME\r\nIP:192.0.2.9\r\nDATA:phone\r\n\r\n", 0,
         "RESPONSE", "SSDP_NAME", "phone"},
        {"search", "M-SEARCH * HTTP/1.1\r\nHOST:239.255.255.250:1900\r\nST:SSDP_NAME\r\nDATA:1\r\n",
         0, "M-SEARCH", "SSDP_NAME", "1"},
        {"names any case, values trimmed",
         "NOTIFY * HTTP/1.1\r\nst :  SSDP_NAME \t\r\nData:\t a b \r\n", 0, "NOTIFY", "SSDP_NAME",
         "a b"},
        {"value case kept", "NOTIFY * HTTP/1.1\r\nST:ssdp_name\r\n", 0, "NOTIFY", "ssdp_name", ""},
        {"last line without CR LF not read", "NOTIFY * HTTP/1.1\r\nST:SSDP_NAME\r\nDATA:abc", 0,
         "NOTIFY", "SSDP_NAME", ""},
        {"bare LF does not end a line", "NOTIFY * HTTP/1.1\r\nST:SSDP_NAME\nDATA:x\r\n", 0,
         "NOTIFY", "SSDP_NAME\nDATA:x", ""},
        {"colon first, no colon, other names, empty values ignored",
         "NOTIFY * HTTP/1.1\r\n:DATA:x\r\nDATA x\r\nSTX:y\r\nST:   \r\nDATA:ok\r\n", 0, "NOTIFY",
         "", "ok"},
        {"UTF-8 name kept whole", "NOTIFY * HTTP/1.1\r\nDATA:\xE8\xAE\xBE\xE5\xA4\x87\r\n", 0,
         "NOTIFY", "", "\xE8\xAE\xBE\xE5\xA4\x87"},
        {"start line only", "NOTIFY * HTTP/1.1\r\n", -1, "", "", ""},
        {"unknown start", "GET / HTTP/1.1\r\nST:SSDP_NAME\r\n", -1, "", "", ""},
        {"start line compared exactly", "m-search * HTTP/1.1\r\nST:SSDP_NAME\r\n", -1, "", "", ""},
        {"embedded NUL", std::string("NOTIFY * HTTP/1.1\r\nST:SSDP\0NAME\r\n", 33), -1, "", "", ""},
        {"empty", "", -1, "", "", ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        SsdpPacket packet;
        ASSERT_EQ(c.result, SsdpParsePacket(c.datagram.data(), c.datagram.size(), &packet));
        if (c.result == 0) {
            EXPECT_EQ(c.type, packet.type);
            EXPECT_EQ(c.st, packet.st);
            EXPECT_EQ(c.data, packet.data);
            EXPECT_GT(packet.timestamp, 0);
        }
    }
}

TEST(DiscoveryPacketTest, CutsLongHeadersAndReadsOnlyItsLength) {
    std::string datagram = "NOTIFY * HTTP/1.1\r\nST:" + std::string(200, 's') +
                           "\r\nDATA:" + std::string(600, 'd') + "\r\n";
    SsdpPacket packet;
    ASSERT_EQ(0, SsdpParsePacket(datagram.data(), datagram.size(), &packet));
    EXPECT_EQ(std::string(127, 's'), packet.st);
    EXPECT_EQ(std::string(511, 'd'), packet.data);

    // A long name in Chinese (three bytes a character) is cut between characters, however the
    // limit falls: 511 bytes is 170 characters and one byte.
    for (const std::string& lead : {std::string(), std::string("a"), std::string("ab")}) {
        std::string name = lead;
        for (int i = 0; i < 200; ++i)
            name += "设";
        datagram = "NOTIFY * HTTP/1.1\r\nST:" + name + "\r\nDATA:" + name + "\r\n";
        ASSERT_EQ(0, SsdpParsePacket(datagram.data(), datagram.size(), &packet));
        const size_t whole = lead.size() + (511 - lead.size()) / 3 * 3;
        EXPECT_EQ(name.substr(0, whole), packet.data) << lead.size();
        EXPECT_EQ(name.substr(0, lead.size() + (127 - lead.size()) / 3 * 3), packet.st);
    }

    // A buffer with no terminator: the parser stays within the length it was given.
    std::string unterminated = "HTTP/1.1 200 OK\r\nDATA:x\r\n";
    std::vector<char> exact(unterminated.begin(), unterminated.end());
    ASSERT_EQ(0, SsdpParsePacket(exact.data(), exact.size(), &packet));
    EXPECT_EQ("x", packet.data);
}

TEST(DiscoveryPacketTest, WritesTheProtocolBytes) {
    EXPECT_EQ("M-SEARCH * HTTP/1.1\r\nHOST:239.255.255.250:1900\r\nST:SSDP_NAME\r\nDATA:1\r\n",
              SsdpFormatSearch("SSDP_NAME", "1", 1900));
    EXPECT_EQ("NOTIFY * HTTP/1.1\r\nHOST:239.255.255.250:1900\r\nST:SSDP_NAME\r\nDATA:dev\r\n",
              SsdpFormatNotify("SSDP_NAME", "dev", 1900));
    EXPECT_EQ("HTTP/1.1 200 OK\r\nST:SSDP_NAME\r\nIP:192.0.2.1\r\nDATA:dev\r\n\r\n",
              SsdpFormatResponse("SSDP_NAME", "192.0.2.1", "dev"));
    // What the engine writes, it reads back.
    std::string answer = SsdpFormatResponse("SSDP_NAME", "192.0.2.1", "dev");
    SsdpPacket packet;
    ASSERT_EQ(0, SsdpParsePacket(answer.data(), answer.size(), &packet));
    EXPECT_EQ(kSsdpResponse, SsdpPacketTypeOf(packet));
    EXPECT_EQ("dev", packet.data);
}

TEST(DiscoveryPacketTest, TrimsControlsAndBlanksOnly) {
    EXPECT_EQ("a b", SsdpTrimRange(" \t\x01"
                                   "a b\x7f\r\n"));
    EXPECT_EQ("", SsdpTrimRange(" \r\n"));
    EXPECT_EQ("\xC3\xA9", SsdpTrimRange("\xC3\xA9 "));
}

TEST(DiscoveryPacketTest, FindsTheInterfaceWhoseNetworkHoldsTheSender) {
    auto entry = [](const char* ip, const char* mask) {
        SsdpInterface e{};
        std::snprintf(e.name, sizeof e.name, "02-00-00-00-00-01");
        std::snprintf(e.ip, sizeof e.ip, "%s", ip);
        e.addr = inet_addr(ip);
        e.netmask = inet_addr(mask);
        return e;
    };
    std::vector<SsdpInterface> table = {entry("192.0.2.1", "255.255.255.0"),
                                        entry("198.51.100.1", "255.255.255.0"),
                                        entry("198.51.100.7", "255.255.0.0")};
    ASSERT_NE(nullptr, SsdpFindInterface(table, inet_addr("198.51.100.20")));
    EXPECT_STREQ("198.51.100.1", SsdpFindInterface(table, inet_addr("198.51.100.20"))->ip);
    EXPECT_STREQ("198.51.100.7", SsdpFindInterface(table, inet_addr("198.51.7.7"))->ip);
    EXPECT_EQ(nullptr, SsdpFindInterface(table, inet_addr("203.0.113.5")));
    EXPECT_EQ(nullptr, SsdpFindInterface({}, inet_addr("192.0.2.5")));
}

} // namespace
