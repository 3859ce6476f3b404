// The stand-in device's side of adb's transport, driven by a host written for the tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "agent/core/adb_device.h"
#include "agent/core/standin_device.h"
#include "device/core/dev_client.h"
#include "device/core/script_mgr.h"
#include "tests/agent/adb_test_host.h"
#include "tests/agent/qb_builder.h"
#include "tests/device/core/dev_listener.h"
#include "tests/device/core/script_events.h"
#include "tests/support/test_support.h"

namespace {

// A local service that answers every chunk it reads with the chunk reversed, then ends.
class ReversingServer {
public:
    ReversingServer() {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_fd, 4);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            int c = accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            char buffer[4096];
            ssize_t n;
            while ((n = recv(c, buffer, sizeof buffer, 0)) > 0) {
                std::string chunk(buffer, size_t(n));
                if (chunk == "bye")
                    break;
                std::string reply(chunk.rbegin(), chunk.rend());
                send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            close(c);
        });
    }
    ~ReversingServer() {
        shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        close(m_fd);
    }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

class AdbDeviceTest : public ::testing::Test {
protected:
    // A device whose "tcp:7000" streams reach relayTo (when set).
    void StartDevice(int relayTo = 0) {
        AdbDeviceOptions options;
        options.shell = StandinShellDevice("board-x");
        options.shell.startActivity = [this] {
            ++m_starts;
            return true;
        };
        options.relayPort = [relayTo](int port) { return port == 7000 ? relayTo : 0; };
        options.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> guard(m_logLock);
            m_log.push_back(line);
        };
        options.trustedKeys = [this] {
            std::lock_guard<std::mutex> guard(m_logLock);
            return m_trusted;
        };
        options.authTimeoutMs = m_authTimeoutMs;
        m_device = std::make_unique<AdbDevice>(options);
        std::string error;
        ASSERT_TRUE(m_device->Start(&error)) << error;
    }
    std::unique_ptr<TestAdbHost> Host(uint32_t maxData = 1 << 20) {
        auto host = std::make_unique<TestAdbHost>();
        EXPECT_TRUE(host->ConnectTcp(m_device->Port()));
        AdbMessage reply;
        EXPECT_TRUE(host->Handshake(maxData, &reply));
        return host;
    }
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> guard(m_logLock);
        return m_log;
    }

    std::unique_ptr<AdbDevice> m_device;
    std::atomic<int> m_starts{0};
    std::mutex m_logLock;
    std::vector<std::string> m_log;
    std::vector<AdbPublicKey> m_trusted{PublicAdbKey(SharedTestAdbKey().get())};
    int m_authTimeoutMs = 10000;
};

TEST_F(AdbDeviceTest, HandshakeIsAuthenticatedAndKeepsTheSmallerLimit) {
    StartDevice();
    struct Case {
        uint32_t hostMax;
        uint32_t expected;
    } cases[] = {{1 << 20, 256 * 1024}, {4096, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostMax);
        TestAdbHost host;
        ASSERT_TRUE(host.ConnectTcp(m_device->Port()));
        AdbMessage reply;
        ASSERT_TRUE(host.Handshake(c.hostMax, &reply));
        EXPECT_EQ(reply.arg0, kAdbVersion);
        EXPECT_EQ(reply.arg1, c.expected);
        EXPECT_EQ(reply.data.rfind("device::", 0), 0u) << reply.data;
        EXPECT_NE(reply.data.find("ro.product.name=quobin-standin;"), std::string::npos);
    }
}

// As a phone: a token to sign; a signature by a trusted key lets the host in, any other gets a
// fresh token for the host's next key; a public key offered at the end is refused and logged.
TEST_F(AdbDeviceTest, OnlyASignatureByATrustedKeyLetsTheHostIn) {
    auto stranger = NewTestAdbKey();
    auto other = NewTestAdbKey();
    m_trusted.push_back(PublicAdbKey(other.get()));
    StartDevice();
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<evp_pkey_st>> keys;
        bool in;
    } cases[] = {
        {"the user's key", {SharedTestAdbKey()}, true},
        {"a vendor key", {other}, true},
        {"a stranger's key, then the user's", {stranger, SharedTestAdbKey()}, true},
        {"only a stranger's key", {stranger}, false},
        {"no key", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t before = Log().size();
        TestAdbHost host;
        host.UseKeys(c.keys);
        ASSERT_TRUE(host.ConnectTcp(m_device->Port()));
        AdbMessage reply;
        EXPECT_EQ(host.Handshake(1 << 20, &reply), c.in);
        if (c.in) {
            std::string board;
            EXPECT_TRUE(host.ReadService("shell:getprop ro.product.board", &board));
            EXPECT_EQ(Log().size(), before);
        } else {
            // Nothing but the handshake is taken; the connection is not served.
            EXPECT_EQ(reply.command, kAdbAuth);
            host.Send(kAdbOpen, 1, 0, std::string("shell:pm -l\0", 12));
            EXPECT_TRUE(host.WaitClosed());
        }
        if (!c.keys.empty() && !c.in) {
            ASSERT_GT(Log().size(), before);
            EXPECT_EQ(Log()[before], "adb: refused the key of \"test@host\" (" +
                                         PublicAdbKey(stranger.get()).fingerprint +
                                         "): not a key of this user's adb");
        }
    }
}

TEST_F(AdbDeviceTest, ForgedAuthenticationEndsTheConnection) {
    StartDevice();
    auto start = [&] {
        auto host = std::make_unique<TestAdbHost>();
        EXPECT_TRUE(host->ConnectTcp(m_device->Port()));
        host->Send(kAdbCnxn, kAdbVersion, 4096, std::string("host::\0", 7));
        AdbMessage token;
        EXPECT_TRUE(host->Next(&token));
        EXPECT_EQ(token.command, kAdbAuth);
        EXPECT_EQ(token.arg0, kAdbAuthToken);
        EXPECT_EQ(token.data.size(), kAdbTokenSize);
        return std::make_pair(std::move(host), token.data);
    };
    // Signatures of another token, or none at all, win nothing but a fresh token, and only so
    // many times.
    auto [host, token] = start();
    std::string stale = SignAdbToken(SharedTestAdbKey().get(), token);
    AdbMessage m;
    for (int i = 0; i < kAdbMaxSignatures - 1; ++i) {
        host->Send(kAdbAuth, kAdbAuthSignature, 0, i % 2 ? stale : std::string(256, 'x'));
        ASSERT_TRUE(host->Next(&m));
        ASSERT_EQ(m.command, kAdbAuth);
        EXPECT_NE(m.data, token);
    }
    host->Send(kAdbAuth, kAdbAuthSignature, 0, stale);
    EXPECT_TRUE(host->WaitClosed());
    EXPECT_EQ(Log().back(), "adb: no signature by a key of this user's adb, connection closed");
    struct Case {
        const char* what;
        AdbMessage message;
        std::string logged;
    } cases[] = {
        {"an unknown type",
         {kAdbAuth, 9, 0, "x"},
         "adb: unreadable authentication, connection closed"},
        {"a public key that is none",
         {kAdbAuth, kAdbAuthRsaPublicKey, 0, "bm90IGEga2V5 x@y"},
         "adb: refused an unreadable public key, connection closed"},
        {"a stream before the signature",
         {kAdbOpen, 1, 0, "shell:pm -l"},
         "adb: unexpected message before or instead of the handshake, connection closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [next, ignored] = start();
        next->Send(c.message.command, c.message.arg0, c.message.arg1, c.message.data);
        EXPECT_TRUE(next->WaitClosed());
        EXPECT_EQ(Log().back(), c.logged);
    }
}

// Hosts that never authenticate hold no place for long, and never keep the owner's adb out.
TEST_F(AdbDeviceTest, IdleUnauthenticatedConnectionsGoAndTheOldestMakesRoom) {
    m_authTimeoutMs = 2000;
    StartDevice();
    std::vector<std::unique_ptr<TestAdbHost>> idle;
    for (size_t i = 0; i < AdbDevice::kMaxPending + 4; ++i) {
        idle.push_back(std::make_unique<TestAdbHost>());
        ASSERT_TRUE(idle.back()->ConnectTcp(m_device->Port()));
        if (i % 2) { // half of them made the handshake and sit on their token
            idle.back()->Send(kAdbCnxn, kAdbVersion, 4096, std::string("host::\0", 7));
            AdbMessage token;
            ASSERT_TRUE(idle.back()->Next(&token));
        }
    }
    // The oldest that said nothing went for the newer ones; those in their handshake stayed.
    auto owner = Host(); // a host with the key comes in at once, and stays past the time limit
    for (size_t i = 0; i <= 8; i += 2)
        EXPECT_TRUE(idle[i]->WaitClosed(5000)) << i;
    std::vector<std::string> log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "adb: too many connections waiting to authenticate, the oldest closed"),
              5);
    for (auto& host : idle)
        EXPECT_TRUE(host->WaitClosed(5000));
    log = Log();
    EXPECT_EQ(
        std::count(log.begin(), log.end(), "adb: no authentication in time, connection closed"),
        int(AdbDevice::kMaxPending) - 1);
    std::string board;
    EXPECT_TRUE(owner->ReadService("shell:getprop ro.product.board", &board));
    EXPECT_EQ(m_device->HostCount(), 1);
}

TEST_F(AdbDeviceTest, ShellServicesAnswerAndOthersAreRefused) {
    StartDevice();
    auto host = Host();
    struct Case {
        std::string service;
        bool accepted;
        std::string output;
    } cases[] = {
        {"shell:getprop ro.product.board", true, "board-x\r\n"},
        {"shell:pm -l", true,
         "package:android\r\npackage:com.android.settings\r\npackage:com.android.shell\r\n"
         "package:vud.uz.evivev\r\n"},
        {"shell:am start -n vud.uz.evivev/.activity.SplashActivity", true,
         "Starting: Intent { cmp=vud.uz.evivev/.activity.SplashActivity }\r\n"},
        {"shell:am start -n other/.Main", true,
         "Starting: Intent { cmp=other/.Main }\r\nError type 3\r\n"
         "Error: Activity class {other/.Main} does not exist.\r\n"},
        {"shell:ls /", false, ""},
        {"shell:", false, ""},
        {"sync:", false, ""},
        {"tcp:abc", false, ""},
        {"tcp:7000", false, ""}, // nothing serves it yet
        {"tcp:99999", false, ""},
        {"localabstract:x", false, ""},
    };
    size_t refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        std::string output;
        EXPECT_EQ(host->ReadService(c.service, &output), c.accepted);
        if (c.accepted)
            EXPECT_EQ(output, c.output);
        else
            EXPECT_EQ(Log()[refused++], "adb: refused service \"" + c.service + "\"");
    }
    EXPECT_EQ(Log().size(), refused);
    EXPECT_EQ(m_starts.load(), 1);
}

TEST_F(AdbDeviceTest, LongAnswerComesInPiecesWithinTheHostsLimit) {
    StartDevice();
    auto host = Host(16);
    std::string output;
    uint32_t largest = 0;
    ASSERT_TRUE(host->ReadService("shell:pm -l", &output, &largest));
    EXPECT_EQ(output.rfind("package:android\r\n", 0), 0u);
    EXPECT_NE(output.find("package:vud.uz.evivev\r\n"), std::string::npos);
    EXPECT_EQ(largest, 16u);
}

TEST_F(AdbDeviceTest, RelayCarriesBytesBothWaysAndCloses) {
    ReversingServer server;
    StartDevice(server.Port());
    auto host = Host();
    const uint32_t hostId = 77;
    host->Send(kAdbOpen, hostId, 0, std::string("tcp:7000\0", 9));
    AdbMessage m;
    ASSERT_TRUE(host->Next(&m));
    ASSERT_EQ(m.command, kAdbOkay);
    ASSERT_EQ(m.arg1, hostId);
    const uint32_t deviceId = m.arg0;

    for (std::string text : {"abc", "hello there"}) {
        host->Send(kAdbWrte, hostId, deviceId, text);
        // The device takes the write, then relays the answer; the order of the two may vary.
        bool okay = false;
        std::string answer;
        while (!okay || answer.size() < text.size()) {
            ASSERT_TRUE(host->Next(&m));
            ASSERT_EQ(m.arg0, deviceId);
            ASSERT_EQ(m.arg1, hostId);
            if (m.command == kAdbOkay) {
                okay = true;
            } else {
                ASSERT_EQ(m.command, kAdbWrte);
                answer += m.data;
                host->Send(kAdbOkay, hostId, deviceId);
            }
        }
        EXPECT_EQ(answer, std::string(text.rbegin(), text.rend()));
    }

    // The local side ends: the device closes the stream, and takes the host's answering close.
    host->Send(kAdbWrte, hostId, deviceId, "bye");
    // The write's OKAY and the close race each other; both come, for this stream.
    std::set<uint32_t> commands;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(host->Next(&m));
        EXPECT_EQ(m.arg0, deviceId);
        EXPECT_EQ(m.arg1, hostId);
        commands.insert(m.command);
    }
    EXPECT_EQ(commands, (std::set<uint32_t>{kAdbOkay, kAdbClse}));
    host->Send(kAdbClse, hostId, deviceId);
    // A write to the closed stream is dropped; the connection still serves.
    host->Send(kAdbWrte, hostId, deviceId, "late");
    std::string board;
    EXPECT_TRUE(host->ReadService("shell:getprop ro.product.board", &board));
    EXPECT_EQ(board, "board-x\r\n");
}

TEST_F(AdbDeviceTest, HostClosingAStreamEndsTheRelay) {
    ReversingServer server;
    StartDevice(server.Port());
    auto host = Host();
    host->Send(kAdbOpen, 5, 0, std::string("tcp:7000\0", 9));
    AdbMessage m;
    ASSERT_TRUE(host->Next(&m));
    ASSERT_EQ(m.command, kAdbOkay);
    host->Send(kAdbClse, 5, m.arg0);
    ASSERT_TRUE(host->Next(&m));
    EXPECT_EQ(m.command, kAdbClse); // the answering close
    EXPECT_EQ(m.arg1, 5u);
}

TEST_F(AdbDeviceTest, UnreadableMessagesEndTheConnectionNotTheDevice) {
    StartDevice();
    auto header = [](uint32_t command, uint32_t length, uint32_t magic) {
        AdbMessage m{command, 1, 0, ""};
        std::string bytes = EncodeAdbMessage(m);
        for (int i = 0; i < 4; ++i) {
            bytes[12 + i] = char(length >> (8 * i));
            bytes[20 + i] = char(magic >> (8 * i));
        }
        return bytes;
    };
    const uint32_t big = 1 << 20;
    struct Case {
        const char* what;
        uint32_t hostMax; // 0: no handshake first
        std::string bytes;
        std::string logged;
    } cases[] = {
        {"wrong magic", big, header(kAdbOpen, 0, 0x12345678),
         "adb: unreadable message, connection closed"},
        {"unknown command", big, header(0x41414141, 0, ~0x41414141u),
         "adb: unreadable message, connection closed"},
        {"longer than this side's limit", big, header(kAdbWrte, 256 * 1024 + 1, ~kAdbWrte),
         "adb: message longer than 262144 bytes, connection closed"},
        {"longer than the agreed limit", 4096, header(kAdbWrte, 4097, ~kAdbWrte),
         "adb: message longer than 4096 bytes, connection closed"},
        {"open before the handshake", 0, EncodeAdbMessage({kAdbOpen, 1, 0, "shell:pm -l"}),
         "adb: unexpected message before or instead of the handshake, connection closed"},
        {"authentication", big, EncodeAdbMessage({kAdbAuth, 2, 0, "sig"}),
         "adb: unexpected message before or instead of the handshake, connection closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t before = Log().size();
        std::unique_ptr<TestAdbHost> host;
        if (c.hostMax) {
            host = Host(c.hostMax);
        } else {
            host = std::make_unique<TestAdbHost>();
            ASSERT_TRUE(host->ConnectTcp(m_device->Port()));
        }
        host->SendRaw(c.bytes);
        EXPECT_TRUE(host->WaitClosed());
        ASSERT_EQ(Log().size(), before + 1);
        EXPECT_EQ(Log().back(), c.logged);
        // The device goes on serving new connections.
        auto next = Host();
        std::string board;
        EXPECT_TRUE(next->ReadService("shell:getprop ro.product.board", &board));
    }
}

TEST_F(AdbDeviceTest, ConnectionsPastTheCapAreClosedAndTheDeviceGoesOn) {
    StartDevice();
    std::vector<std::unique_ptr<TestAdbHost>> hosts;
    for (size_t i = 0; i < AdbDevice::kMaxConnections; ++i)
        hosts.push_back(Host());
    std::vector<std::unique_ptr<TestAdbHost>> refused;
    for (size_t i = 0; i < 4; ++i) {
        refused.push_back(std::make_unique<TestAdbHost>());
        ASSERT_TRUE(refused.back()->ConnectTcp(m_device->Port()));
        EXPECT_TRUE(refused.back()->WaitClosed());
    }
    std::vector<std::string> log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "adb: too many connections, one refused"), 4);
    hosts.clear();
    // Once they have gone, a host is served again.
    EXPECT_TRUE(Eventually([&] {
        TestAdbHost host;
        AdbMessage reply;
        return host.ConnectTcp(m_device->Port()) && host.Handshake(1 << 20, &reply);
    }));
}

// The user's own key, as the stand-in's tests trust it.
StandinDeviceOptions TrustingOptions(std::vector<std::shared_ptr<evp_pkey_st>> keys = {
                                         SharedTestAdbKey()}) {
    StandinDeviceOptions options;
    options.trustedKeys = [keys] {
        std::vector<AdbPublicKey> trusted;
        for (auto& key : keys)
            trusted.push_back(PublicAdbKey(key.get()));
        return trusted;
    };
    return options;
}

// Starts the stand-in and connects the host to it, handshake made.
void StartWithHost(StandinDevice& device, TestAdbHost& host) {
    std::string error;
    ASSERT_TRUE(device.Start(&error)) << error;
    ASSERT_TRUE(host.ConnectTcp(device.AdbPort()));
    AdbMessage reply;
    ASSERT_TRUE(host.Handshake(1 << 20, &reply));
}

// An IDE's link to the stand-in through an adb host of its own: the agent started, the two
// forwards, a client whose lines are recorded.
struct AdbLink {
    TestAdbHost host;
    DevClient client;
    RecordingListener listener;

    bool Open(StandinDevice& device, std::shared_ptr<evp_pkey_st> key) {
        host.UseKeys({std::move(key)});
        AdbMessage reply;
        std::string output;
        if (!host.ConnectTcp(device.AdbPort()) || !host.Handshake(1 << 20, &reply) ||
            !host.ReadService("shell:am start -n vud.uz.evivev/.activity.SplashActivity", &output))
            return false;
        client.SetListener(&listener);
        return client.Connect("127.0.0.1", host.Forward(DEV_CMD_PORT),
                              host.Forward(DEV_EVENT_PORT)) == 1;
    }
    int Run(const std::filesystem::path& qb) {
        return client.SendFile(DEV_CMD_RUN_SCRIPT, "demo.qb", qb.c_str());
    }
    bool Saw(const std::string& text, int ms = 10000) {
        return listener.WaitFor(
            [&](auto& l) {
                return std::any_of(l.lines.begin(), l.lines.end(),
                                   [&](const LoggedLine& line) { return line.text == text; });
            },
            ms);
    }
    std::vector<LoggedLine> Lines() {
        return listener.Read([](auto& l) { return l.lines; });
    }
    ~AdbLink() {
        client.Disconnect();
        client.SetListener(nullptr);
    }
};

// A script that says it started, then runs until it is stopped.
std::filesystem::path EndlessScript(const testing_support::TempDir& dir) {
    testing_support::WriteFileBytes(
        dir / "demo.qb", BuildQb({{"entry.json", EntryJson("main.lua")},
                                  {"脚本/main.lua", "print('mine')\nwhile true do end\n"}}));
    return dir / "demo.qb";
}

// Two keys of the user's (say adb's own and a vendor key): each is a client of its own, and a
// script's lines, refusals included, go to the one that asked and to no one else.
TEST(StandinDeviceTest, ScriptLinesGoOnlyToTheClientThatStartedIt) {
    auto vendor = NewTestAdbKey();
    StandinDevice device(TrustingOptions({SharedTestAdbKey(), vendor}));
    std::string error;
    ASSERT_TRUE(device.Start(&error)) << error;
    testing_support::TempDir dir;
    auto qb = EndlessScript(dir);
    AdbLink owner, other;
    ASSERT_TRUE(owner.Open(device, SharedTestAdbKey()));
    ASSERT_TRUE(other.Open(device, vendor));
    ASSERT_EQ(owner.Run(qb), 1);
    ASSERT_TRUE(owner.Saw("mine"));
    // The other's check while the script runs does not take its lines.
    EXPECT_EQ(other.client.CheckConnection(), 1);
    EXPECT_EQ(other.Run(qb), 0);
    const std::string refused = "设备拒绝运行 demo.qb: 另一个脚本正在运行";
    EXPECT_TRUE(other.Saw(refused));
    EXPECT_EQ(other.client.StopScript(), 1);
    EXPECT_TRUE(owner.Saw("exit_script"));
    EXPECT_TRUE(owner.listener.WaitFor([](auto& l) { return l.ends == 1; }));
    for (const LoggedLine& line : owner.Lines())
        EXPECT_NE(line.text, refused);
    std::vector<LoggedLine> others = other.Lines();
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].text, refused);
}

// A run whose client went (adb disconnected, the IDE killed) ends after the grace; a client that
// comes back within it finds its script, gets its lines and can stop it.
TEST(StandinDeviceTest, RunWhoseClientWentAwayEndsAfterTheGrace) {
    testing_support::TempDir dir;
    auto qb = EndlessScript(dir);
    for (bool back : {false, true}) {
        SCOPED_TRACE(back ? "back within the grace" : "gone");
        StandinDeviceOptions options = TrustingOptions();
        options.agent.orphanGraceMs = back ? 60000 : 500;
        options.agent.logPath = (dir / "agent.log").string();
        std::filesystem::remove(dir / "agent.log");
        StandinDevice device(options);
        std::string error;
        ASSERT_TRUE(device.Start(&error)) << error;
        auto first = std::make_unique<AdbLink>();
        ASSERT_TRUE(first->Open(device, SharedTestAdbKey()));
        ASSERT_EQ(first->Run(qb), 1);
        ASSERT_TRUE(first->Saw("mine"));
        first.reset(); // its adb connection closes
        AdbLink again;
        if (back) {
            ASSERT_TRUE(again.Open(device, SharedTestAdbKey()));
            EXPECT_EQ(again.client.StopScript(), 1);
            EXPECT_TRUE(again.Saw("exit_script"));
            EXPECT_TRUE(again.listener.WaitFor([](auto& l) { return l.ends == 1; }));
        } else {
            EXPECT_TRUE(testing_support::WaitFor(
                [&] {
                    return testing_support::ReadFileBytes(dir / "agent.log")
                               .find("run: its client has been gone for 0.5 s, the script is "
                                     "stopped") != std::string::npos;
                },
                10000));
            ASSERT_TRUE(again.Open(device, SharedTestAdbKey()));
            // Nothing runs any more: a new run starts.
            EXPECT_EQ(again.Run(qb), 1);
            EXPECT_TRUE(again.Saw("mine"));
            EXPECT_EQ(again.client.StopScript(), 1);
        }
    }
}

// The command channel through the transport: the IDE's client reaches the agent over two forwards
// and a script's lines come back over the event stream.
TEST(StandinDeviceTest, CommandChannelRunsThroughForwardedStreams) {
    StandinDeviceOptions options = TrustingOptions();
    options.agent.cmdPort = 0;
    options.agent.eventPort = 0;
    StandinDevice device(options);
    TestAdbHost host;
    ASSERT_NO_FATAL_FAILURE(StartWithHost(device, host));
    int cmdPort = host.Forward(DEV_CMD_PORT);
    int eventPort = host.Forward(DEV_EVENT_PORT);

    // Before the activity starts nothing listens behind the forwards.
    std::string output;
    EXPECT_FALSE(host.ReadService("tcp:10081", &output));
    EXPECT_FALSE(device.AgentRunning());
    ASSERT_TRUE(
        host.ReadService("shell:am start -n vud.uz.evivev/.activity.SplashActivity", &output));
    EXPECT_TRUE(device.AgentRunning());

    DevClient ownedClient;
    ScriptMgr ownedManager(ownedClient);
    DevClient* client = &ownedClient;
    ScriptMgr* manager = &ownedManager;
    client->SetListener(manager);
    ASSERT_EQ(client->Connect("127.0.0.1", cmdPort, eventPort), 1);
    EXPECT_EQ(client->CheckConnection(), 1);

    testing_support::TempDir dir;
    std::string qb = BuildQb({{"entry.json", EntryJson("main.lua")},
                              {"脚本/main.lua", "print('through adb')\nerror('stop here')\n"}});
    testing_support::WriteFileBytes(dir / "demo.qb", qb);
    static std::string packed;
    packed = (dir / "demo.qb").string();
    manager->SetPackFunctions(
        [](ILog*, std::mutex*, const char*, int, std::string* out) {
            *out = packed;
            return 1;
        },
        nullptr);
    RecordingScriptEvents events;
    manager->RunScript(&events, (dir / "demo.kdproj").c_str());
    ASSERT_TRUE(events.WaitFor(
        [](auto& e) { return !e.lines.empty() && e.lines.back().text == "exit_script"; }, 20000));
    const std::string entry = "脚本/main.lua";
    EXPECT_EQ(events.Read([](auto& e) { return e.lines; }),
              (std::vector<ScriptLogLine>{
                  {0, entry, "through adb"}, {2, entry, "stop here"}, {0, entry, "exit_script"}}));
    // The end message follows the last line; a disconnect before it came would leave the run
    // marked.
    EXPECT_TRUE(Eventually([&] { return !manager->IsRunning(); }));
    client->Disconnect();
    client->DrainEvents();
}

} // namespace
