// The engine on the wire, only ever inside namespaces the test makes itself.

#include <gtest/gtest.h>

#include "discovery_netns.h"

namespace {

const char kSearchBytes[] =
    "M-SEARCH * HTTP/1.1\\r\\nHOST:239.255.255.250:1900\\r\\nST:SSDP_NAME\\r\\nDATA:1\\r\\n";

std::vector<std::string> LinesWith(const std::string& output, const std::string& prefix) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < output.size()) {
        size_t end = output.find('\n', pos);
        if (end == std::string::npos) {
            end = output.size();
        }
        std::string line = output.substr(pos, end - pos);
        if (line.compare(0, prefix.size(), prefix) == 0) {
            lines.push_back(line.substr(prefix.size()));
        }
        pos = end + 1;
    }
    return lines;
}

// What a helper prints once it listens on the group: the probe's own listener, and the
// engine when it has made its receive socket.
const char kListenerReady[] = "@ready";
const char kEngineReady[] = "create ssdp socket";
const int kReadyMs = 8000;

class DiscoveryNetnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!TestNetnsPair::Create(&m_pair, &why)) {
            GTEST_SKIP() << why;
        }
    }
    TestNetnsPair m_pair;
    const std::string m_probe = DiscoveryProbePath();
};

// The IDE's search reaches an agent, and the agent's answer (header name in lower case, value
// padded, a UTF-8 name) is reported with the agent's address.
TEST_F(DiscoveryNetnsTest, SearchIsAnsweredAndReported) {
    auto agent = m_pair.a->Spawn({m_probe, "listen", "4500", "192.0.2.1",
                                  "HTTP/1.1 200 OK\\r\\nst:  SSDP_NAME \\r\\nIP:192.0.2.1\\r\\n"
                                  "DATA:\xE6\x89\x8B\xE6\x9C\xBA\\r\\n\\r\\n"});
    ASSERT_TRUE(TestNetns::WaitForOutput(&agent, kListenerReady, kReadyMs)) << agent.output;
    std::string searchOut;
    ASSERT_TRUE(m_pair.b->Run({m_probe, "search", "3500"}, &searchOut)) << searchOut;
    std::string agentOut = TestNetns::Finish(agent, 8000);

    EXPECT_EQ(std::vector<std::string>{"192.0.2.1\t\xE6\x89\x8B\xE6\x9C\xBA"},
              LinesWith(searchOut, "@found "))
        << searchOut;
    // The search goes out exactly as the protocol writes it, from the IDE's address.
    std::vector<std::string> got = LinesWith(agentOut, "@got ");
    ASSERT_FALSE(got.empty()) << agentOut;
    EXPECT_EQ(std::string("192.0.2.2 ") + kSearchBytes, got.front());
}

// The engine's own agent side (mode 0) answers a search with its DATA.
TEST_F(DiscoveryNetnsTest, AgentModeAnswersSearches) {
    auto agent = m_pair.a->Spawn({m_probe, "respond", "4000", "agent-a"});
    ASSERT_TRUE(TestNetns::WaitForOutput(&agent, kEngineReady, kReadyMs)) << agent.output;
    std::string searchOut;
    ASSERT_TRUE(m_pair.b->Run({m_probe, "search", "3200"}, &searchOut)) << searchOut;
    TestNetns::Finish(agent, 8000);
    EXPECT_EQ(std::vector<std::string>{"192.0.2.1\tagent-a"}, LinesWith(searchOut, "@found "))
        << searchOut;
}

// Announcements count like answers; non-matching targets, malformed datagrams and searches from
// others are ignored, the later DATA of one address wins, and the IDE never answers anyone.
TEST_F(DiscoveryNetnsTest, NotifyIsReportedAndTheRestIgnored) {
    auto ide = m_pair.b->Spawn({m_probe, "search", "2400"});
    auto watcher = m_pair.a->Spawn({m_probe, "listen", "2500", "192.0.2.1"});
    ASSERT_TRUE(TestNetns::WaitForOutput(&ide, kEngineReady, kReadyMs)) << ide.output;
    ASSERT_TRUE(TestNetns::WaitForOutput(&watcher, kListenerReady, kReadyMs)) << watcher.output;
    std::string sent;
    ASSERT_TRUE(m_pair.a->Run(
        {m_probe, "multicast", "192.0.2.1",
         "NOTIFY * HTTP/1.1\\r\\nST:ssdp_name\\r\\nDATA:wrong-target\\r\\n",
         "NOTIFY * HTTP/1.1\\r\\nST:SSDP_NAME\\0\\r\\nDATA:nul\\r\\n", "NOTIFY * HTTP/1.1\\r\\n",
         "NOTIFY * HTTP/1.1\\r\\nST:SSDP_NAME\\r\\nDATA:first\\r\\n",
         "M-SEARCH * HTTP/1.1\\r\\nHOST:239.255.255.250:1900\\r\\nST:SSDP_NAME\\r\\nDATA:1\\r\\n",
         "NOTIFY * HTTP/1.1\\r\\nST:SSDP_NAME\\r\\nDATA:second\\r\\n"},
        &sent))
        << sent;
    // A datagram from one of the IDE's own addresses (looped back to it) is never reported.
    ASSERT_TRUE(m_pair.b->Run({m_probe, "multicast", "192.0.2.2",
                               "NOTIFY * HTTP/1.1\\r\\nST:SSDP_NAME\\r\\nDATA:self\\r\\n"},
                              &sent))
        << sent;
    std::string ideOut = TestNetns::Finish(ide, 6000);
    std::string watcherOut = TestNetns::Finish(watcher, 6000);
    EXPECT_EQ(std::vector<std::string>{"192.0.2.1\tsecond"}, LinesWith(ideOut, "@found "))
        << ideOut;
    for (const std::string& line : LinesWith(watcherOut, "@got ")) {
        EXPECT_EQ(std::string::npos, line.find("HTTP/1.1 200 OK")) << line;
    }
}

// With nothing but loopback the engine finds nothing and still stops at once.
TEST(DiscoveryNoInterfaceTest, FindsNothingAndStops) {
    std::string why;
    auto ns = TestNetns::Create(&why);
    if (!ns) {
        GTEST_SKIP() << why;
    }
    std::string out;
    ASSERT_TRUE(ns->Run({DiscoveryProbePath(), "search", "2800"}, &out)) << out;
    EXPECT_TRUE(LinesWith(out, "@found ").empty()) << out;
    EXPECT_NE(std::string::npos, out.find("no destination to send M-SEARCH")) << out;
    EXPECT_EQ(std::string::npos, out.find("SEND =>")) << out;
    ASSERT_EQ(1u, LinesWith(out, "@stopped ").size()) << out;
}

} // namespace
