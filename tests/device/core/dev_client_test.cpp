#include "device/core/dev_client.h"

#include <gtest/gtest.h>

#include "base/output_log.h"
#include "protocol/frame.h"
#include "tests/device/core/dev_listener.h"
#include "tests/device/core/fake_device.h"
#include "tests/support/test_support.h"
#include <arpa/inet.h>
#include <functional>
#include <future>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const Bytes kMagic = {0x88, 0x77, 0x66, 0x55};

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Answers the check with 1 and every other command through `answer`.
FakeDevice::Handler Accepting(FakeDevice::Handler answer = nullptr) {
    return [answer](const Bytes& request) -> std::optional<Bytes> {
        if (request == Bytes{0})
            return IntReply(1);
        return answer ? answer(request) : std::optional<Bytes>(IntReply(1));
    };
}

// A plain TCP listener on a loopback port that takes each connection and either closes it at
// once or holds it, never saying a word.
class LoopbackListener {
public:
    explicit LoopbackListener(int port) {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_listening = m_fd >= 0 &&
                      bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      listen(m_fd, 16) == 0;
    }
    ~LoopbackListener() {
        m_quit.store(true);
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_held)
            close(fd);
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Listening() const { return m_listening; }
    int Accepted() const { return m_accepted.load(); }
    void Serve(bool hold) {
        m_thread = std::thread([this, hold] {
            while (!m_quit.load()) {
                pollfd waiting{m_fd, POLLIN, 0};
                if (poll(&waiting, 1, 20) <= 0)
                    continue;
                int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    continue;
                ++m_accepted;
                if (hold)
                    m_held.push_back(fd);
                else
                    close(fd);
            }
        });
    }

private:
    int m_fd = -1;
    bool m_listening = false;
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_accepted{0};
    std::vector<int> m_held; // the serving thread's until it is joined
    std::thread m_thread;
};

class DevClientTest : public ::testing::Test {
protected:
    void SetUp() override { m_client->SetListener(&m_listener); }
    void TearDown() override {
        m_client->Disconnect();
        m_client->DrainEvents();
        m_client->SetListener(nullptr);
    }
    bool ConnectTo(FakeDevice& device) {
        return m_client->Connect("127.0.0.1", device.CommandPort(), device.EventPort()) == 1;
    }

    RecordingListener m_listener;
    DevClient m_ownedClient;
    DevClient* m_client = &m_ownedClient;
    testing_support::TempDir m_dir;
};

TEST_F(DevClientTest, ConnectSendsTheOneByteCheckAndComesUp) {
    FakeDevice device(Accepting());
    ASSERT_TRUE(ConnectTo(device));
    EXPECT_TRUE(m_client->IsConnected());
    EXPECT_EQ(device.Requests(), std::vector<Bytes>{Bytes{0}});
    // The event socket is up: a device message is acknowledged.
    auto ack = device.SendEvent(Join({{6}, kMagic}));
    ASSERT_TRUE(ack);
    EXPECT_EQ(*ack, Bytes(12, 0));
    m_client->Disconnect();
    EXPECT_FALSE(m_client->IsConnected());
}

TEST_F(DevClientTest, CheckWithoutAcceptanceFailsWithoutADrop) {
    struct Case {
        const char* name;
        Bytes reply;
    } cases[] = {
        {"int 0", IntReply(0)},
        {"magic only", EmptyReply()},
        {"short field", TextReply("ab")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice device([&](const Bytes&) { return c.reply; });
        EXPECT_FALSE(ConnectTo(device));
        EXPECT_FALSE(m_client->IsConnected());
    }
    EXPECT_EQ(m_listener.Read([](auto& l) { return l.disconnects; }), 0);
}

// A device that never connected is not lost: the failed connect is all there is to tell.
TEST_F(DevClientTest, ShortReplyToTheCheckFailsTheConnectWithoutReportingALoss) {
    FakeDevice device([](const Bytes&) { return Bytes(11, 0); });
    EXPECT_FALSE(ConnectTo(device));
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_EQ(m_listener.Read([](auto& l) { return l.disconnects; }), 0);
}

TEST_F(DevClientTest, SendFileSendsGoldenBytesAndReturnsTheFirstInt) {
    testing_support::WriteFileBytes(m_dir / "demo.qb", "ARCHIVE");
    FakeDevice device(Accepting([](const Bytes&) { return IntReply(5); }));
    ASSERT_TRUE(ConnectTo(device));
    EXPECT_EQ(m_client->SendFile(DEV_CMD_RUN_SCRIPT, "演示.qb", (m_dir / "demo.qb").c_str()), 5);
    Bytes name = {0xE6, 0xBC, 0x94, 0xE7, 0xA4, 0xBA, '.', 'q', 'b'};
    Bytes expected =
        Join({{2}, kMagic, {9, 0, 0, 0}, name, {7, 0, 0, 0}, {'A', 'R', 'C', 'H', 'I', 'V', 'E'}});
    ASSERT_EQ(device.Requests().size(), 2u);
    EXPECT_EQ(device.Requests()[1], expected);
}

TEST_F(DevClientTest, NothingIsSentForAnEmptyTextOrAnEmptyOrMissingFile) {
    testing_support::WriteFileBytes(m_dir / "empty", "");
    testing_support::WriteFileBytes(m_dir / "full", "x");
    FakeDevice device(Accepting());
    ASSERT_TRUE(ConnectTo(device));
    EXPECT_EQ(m_client->SendFile(DEV_CMD_PREVIEW_UI, "ui", (m_dir / "empty").c_str()), 0);
    EXPECT_EQ(m_client->SendFile(DEV_CMD_PREVIEW_UI, "ui", (m_dir / "missing").c_str()), 0);
    EXPECT_EQ(m_client->SendFile(DEV_CMD_PREVIEW_UI, "", (m_dir / "full").c_str()), 0);
    EXPECT_EQ(m_client->RequestText(DEV_CMD_OCR, "", (m_dir / "full").c_str()), nullptr);
    EXPECT_EQ(device.Requests().size(), 1u);
    EXPECT_TRUE(m_client->IsConnected());
}

TEST_F(DevClientTest, ParameterTextsOfTheDictionaryCommands) {
    testing_support::WriteFileBytes(m_dir / "dict.txt", "D");
    FakeDevice device(Accepting([](const Bytes& r) -> std::optional<Bytes> {
        return r[0] == DEV_CMD_OCR ? TextReply("文字") : TextReply("12,34");
    }));
    ASSERT_TRUE(ConnectTo(device));
    char* text = m_client->TestOcr(1, 2, 3, 4, "FF0000-101010", (m_dir / "dict.txt").c_str(), 0.9);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "文字");
    free(text);
    int x = 0, y = 0;
    EXPECT_EQ(m_client->TestFindStr(5, 6, 7, 8, "字", "FFFFFF", (m_dir / "dict.txt").c_str(), 0.85,
                                    &x, &y),
              -1);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    auto requests = device.Requests();
    ASSERT_EQ(requests.size(), 3u);
    std::string ocr = "1,2,3,4,FF0000-101010,0.900000";
    EXPECT_EQ(requests[1], Join({{7},
                                 kMagic,
                                 {uint8_t(ocr.size()), 0, 0, 0},
                                 Bytes(ocr.begin(), ocr.end()),
                                 {1, 0, 0, 0},
                                 {'D'}}));
    std::string find = "5,6,7,8,字,FFFFFF,0.850000";
    EXPECT_EQ(Bytes(requests[2].begin() + 9, requests[2].begin() + 9 + find.size()),
              Bytes(find.begin(), find.end()));
}

TEST_F(DevClientTest, FindStrParsesAllThreeNumbers) {
    testing_support::WriteFileBytes(m_dir / "dict.txt", "D");
    FakeDevice device(Accepting([](const Bytes&) { return TextReply("-5,7,2"); }));
    ASSERT_TRUE(ConnectTo(device));
    int x = 0, y = 0;
    EXPECT_EQ(
        m_client->TestFindStr(0, 0, 1, 1, "a", "000000", (m_dir / "dict.txt").c_str(), 1.0, &x, &y),
        2);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 7);
}

TEST_F(DevClientTest, TooLongParameterTextIsNotSent) {
    testing_support::WriteFileBytes(m_dir / "dict.txt", "D");
    FakeDevice device(Accepting());
    ASSERT_TRUE(ConnectTo(device));
    std::string colour(2100, 'F');
    EXPECT_EQ(m_client->TestOcr(0, 0, 1, 1, colour.c_str(), (m_dir / "dict.txt").c_str(), 1.0),
              nullptr);
    EXPECT_EQ(device.Requests().size(), 1u);
}

TEST_F(DevClientTest, CaptureScreenWritesTheFirstFieldOrNothing) {
    Bytes png = {0x89, 'P', 'N', 'G', 0, 1, 2};
    FakeDevice device(
        Accepting([&](const Bytes&) { return TextReply(std::string(png.begin(), png.end())); }));
    ASSERT_TRUE(ConnectTo(device));
    EXPECT_EQ(m_client->CaptureScreen((m_dir / "snap.png").c_str()), 1);
    EXPECT_EQ(testing_support::ReadFileBytes(m_dir / "snap.png"),
              std::string(png.begin(), png.end()));
    EXPECT_EQ(device.Requests().back(), Bytes{1});

    device.SetHandler([](const Bytes&) { return EmptyReply(); });
    EXPECT_EQ(m_client->CaptureScreen((m_dir / "none.png").c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "none.png"));
}

// A screenshot is the largest legitimate reply; one over the cap is a device fault: the link is
// dropped and reported at once (not after the receive time-out), with a line saying why.
TEST_F(DevClientTest, ReplyOverTheCapIsADeviceFault) {
    struct Case {
        size_t replySize; // the whole reply: header, magic, field length and image
        int captured;
        bool connected;
    };
    const Case cases[] = {
        {size_t(kMaxDeviceMessageSize), 1, true},
        {size_t(kMaxDeviceMessageSize) + 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replySize);
        m_listener.Read([](auto& l) { return l.disconnects = 0; });
        std::string image(c.replySize - 16, 'p');
        FakeDevice device(Accepting([&](const Bytes&) { return TextReply(image); }));
        ASSERT_TRUE(ConnectTo(device));
        std::vector<std::string> lines;
        SetOutputSink({[&](const OutputRecord& r) { lines.push_back(r.text); }, nullptr});
        EXPECT_EQ(m_client->CaptureScreen((m_dir / "snap.png").c_str()), c.captured);
        SetOutputSink({});
        EXPECT_EQ(m_client->IsConnected(), c.connected);
        EXPECT_EQ(m_listener.Read([](auto& l) { return l.disconnects; }), c.connected ? 0 : 1);
        if (c.connected) {
            EXPECT_EQ(std::filesystem::file_size(m_dir / "snap.png"), image.size());
            EXPECT_TRUE(lines.empty());
        } else {
            // This line is said for a broken link only, never after the receive time-out.
            EXPECT_EQ(lines, std::vector<std::string>{"设备的回复没有收到:连接中断,或回复超过64MB,"
                                                      "已断开与设备的连接"});
        }
        std::filesystem::remove(m_dir / "snap.png");
        m_client->Disconnect();
    }
}

TEST_F(DevClientTest, MalformedReplyGivesEmptyValuesWithoutADrop) {
    FakeDevice device(Accepting([](const Bytes&) {
        Bytes r = {0, 0, 0, 0, 0, 0, 0x03, 0xE8, 1, 2, 3, 4, 4, 0, 0, 0};
        return r;
    }));
    ASSERT_TRUE(ConnectTo(device));
    EXPECT_EQ(m_client->StopScript(), 0);
    EXPECT_TRUE(m_client->IsConnected());
    EXPECT_EQ(m_listener.Read([](auto& l) { return l.disconnects; }), 0);
}

TEST_F(DevClientTest, ShortReplyDropsOnceAndLaterRequestsSendNothing) {
    FakeDevice device(Accepting([](const Bytes&) { return Bytes{0, 0, 0, 0, 0}; }));
    ASSERT_TRUE(ConnectTo(device));
    EXPECT_EQ(m_client->StopScript(), 0);
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_EQ(m_client->StopScript(), 0);
    EXPECT_EQ(m_client->Request(DEV_CMD_SNAPSHOT, nullptr, 0), nullptr);
    EXPECT_EQ(device.Requests().size(), 2u); // the check and the one stop
    EXPECT_EQ(m_listener.Read([](auto& l) { return l.disconnects; }), 1);
}

TEST_F(DevClientTest, DisconnectCutsARequestInFlightShortWithoutReportingALoss) {
    FakeDevice device(Accepting([](const Bytes&) { return std::nullopt; })); // never answers
    ASSERT_TRUE(ConnectTo(device));
    std::atomic<int> answer{-1};
    std::thread requester([&] { answer = m_client->StopScript(); });
    while (device.Requests().size() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto start = std::chrono::steady_clock::now();
    m_client->Disconnect();
    requester.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(answer.load(), 0);
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_EQ(m_listener.Read([](auto& l) { return l.disconnects; }), 0);
}

TEST_F(DevClientTest, DeviceMessagesReachTheListenerAndEachGetsTheTwelveByteAck) {
    FakeDevice device(Accepting());
    ASSERT_TRUE(ConnectTo(device));
    Bytes log = Join({{5},
                      kMagic,
                      {4, 0, 0, 0},
                      {3, 0, 0, 0},
                      {6, 0, 0, 0},
                      {'m', '.', 'l', 'u', 'a', 0},
                      {5, 0, 0, 0},
                      {'o', 'o', 'p', 's', '!'}});
    // main.lua without its NUL: the file field is cut at its first NUL like a C string.
    struct Case {
        const char* name;
        Bytes message;
    } cases[] = {
        {"log", log},
        // A text goes on past a NUL, which shows as its escape.
        {"log with NUL", LogMessage(2, "n.lua", std::string("a\0b\0", 4))},
        {"log without text", Join({{5}, kMagic, {4, 0, 0, 0}, {3, 0, 0, 0}, {1, 0, 0, 0}, {'f'}})},
        {"log with a two-byte line", Join({{5}, kMagic, {2, 0, 0, 0}, {3, 0}})},
        {"unknown kind", Join({{7}, kMagic})},
        {"empty", {}},
        {"end", {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ack = device.SendEvent(c.message);
        ASSERT_TRUE(ack);
        EXPECT_EQ(*ack, Bytes(12, 0));
    }
    m_client->DrainEvents();
    m_listener.Read([](auto& l) {
        EXPECT_EQ(l.lines,
                  (std::vector<LoggedLine>{{3, "m.lua", "oops!"}, {2, "n.lua", "a\\0b\\0"}}));
        EXPECT_EQ(l.ends, 1);
        return 0;
    });
}

TEST_F(DevClientTest, MessagesWithoutAListenerAreAcknowledgedAndDropped) {
    FakeDevice device(Accepting());
    ASSERT_TRUE(ConnectTo(device));
    m_client->SetListener(nullptr);
    auto ack = device.SendEvent({6});
    ASSERT_TRUE(ack);
    EXPECT_EQ(*ack, Bytes(12, 0));
    m_client->SetListener(&m_listener);
    m_client->DrainEvents();
    EXPECT_EQ(m_listener.Read([](auto& l) { return l.ends; }), 0);
}

// A connection of either socket that breaks and stays broken is a lost device, noticed with
// nothing asked of the device, and told once.
TEST_F(DevClientTest, AConnectionThatStaysBrokenDropsTheLinkWithoutARequest) {
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<FakeDevice>&)> breakLink;
    };
    const Case cases[] = {
        {"device gone", [](auto& device) { device.reset(); }},
        {"command connection gone", [](auto& device) { device->CloseCommandSocket(); }},
        {"event connection gone", [](auto& device) { device->CloseEventSocket(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_listener.Read([](auto& l) { return l.disconnects = 0; });
        auto device = std::make_unique<FakeDevice>(Accepting());
        ASSERT_TRUE(ConnectTo(*device));
        // Both connections are up once a message gets through (one of no kind the client knows).
        ASSERT_TRUE(device->SendEvent({7}));
        c.breakLink(device);
        EXPECT_TRUE(m_listener.WaitFor([](auto& l) { return l.disconnects > 0; }, 20000));
        EXPECT_FALSE(m_client->IsConnected());
        m_client->DrainEvents();
        EXPECT_EQ(m_listener.Read([](auto& l) { return l.disconnects; }), 1);
        m_client->Disconnect();
    }
}

// What stays on a gone device's ports when it was reached through adb's forward: nothing (the
// forward is removed), a forward that takes each connection and closes it again (the device is
// offline), or one that takes it and says nothing. The connections zmq makes again there never
// finish a handshake, so the link stays down and is dropped, once.
TEST_F(DevClientTest, ADeviceGoneBehindAForwardThatOutlivesItIsDropped) {
    enum class Left { kNothing, kClosingEach, kHoldingEach };
    const std::pair<const char*, Left> cases[] = {{"nothing listens", Left::kNothing},
                                                  {"each connection closed", Left::kClosingEach},
                                                  {"each connection held", Left::kHoldingEach}};
    for (const auto& [name, left] : cases) {
        SCOPED_TRACE(name);
        m_listener.Read([](auto& l) { return l.disconnects = 0; });
        auto device = std::make_unique<FakeDevice>(Accepting());
        const int ports[] = {device->CommandPort(), device->EventPort()};
        ASSERT_TRUE(ConnectTo(*device));
        ASSERT_TRUE(device->SendEvent({7}));
        device.reset();
        std::vector<std::unique_ptr<LoopbackListener>> forwards;
        if (left != Left::kNothing) {
            for (int port : ports) {
                forwards.push_back(std::make_unique<LoopbackListener>(port));
                ASSERT_TRUE(forwards.back()->Listening()) << port;
                forwards.back()->Serve(left == Left::kHoldingEach);
            }
        }
        EXPECT_TRUE(m_listener.WaitFor([](auto& l) { return l.disconnects > 0; }, 20000));
        EXPECT_FALSE(m_client->IsConnected());
        if (left != Left::kNothing) {
            // The forward was reached again after the loss, so what it does was what was seen.
            EXPECT_GT(forwards[0]->Accepted() + forwards[1]->Accepted(), 0);
        }
        m_client->DrainEvents();
        EXPECT_EQ(m_listener.Read([](auto& l) { return l.disconnects; }), 1);
        m_client->Disconnect();
    }
}

// A device that comes back on the same ports within the grace (its connections made again) is
// the same link: nothing is dropped and requests go on.
TEST_F(DevClientTest, AConnectionMadeAgainWithinTheGraceKeepsTheLink) {
    auto device = std::make_unique<FakeDevice>(Accepting());
    const int cmdPort = device->CommandPort(), eventPort = device->EventPort();
    ASSERT_TRUE(ConnectTo(*device));
    device.reset();
    device = std::make_unique<FakeDevice>(Accepting(), cmdPort, eventPort);
    // The event connection is back once a message gets through.
    ASSERT_TRUE(device->SendEvent({6}, 10000));
    // Past the grace and a few looks at the link.
    EXPECT_FALSE(
        m_listener.WaitFor([](auto& l) { return l.disconnects > 0; }, int(2 * kLinkGrace.count())));
    EXPECT_TRUE(m_client->IsConnected());
    EXPECT_EQ(m_client->StopScript(), 1);
}

TEST_F(DevClientTest, ReconnectReplacesTheOldLink) {
    FakeDevice first(Accepting());
    FakeDevice second(Accepting());
    ASSERT_TRUE(ConnectTo(first));
    ASSERT_TRUE(ConnectTo(second));
    EXPECT_EQ(m_client->StopScript(), 1);
    EXPECT_EQ(first.Requests().size(), 1u);
    EXPECT_EQ(second.Requests().size(), 2u);
}

TEST_F(DevClientTest, ConnectOnAWorkerReportsItsResult) {
    FakeDevice device(Accepting());
    std::promise<int> result;
    ASSERT_EQ(m_client->StartConnect(
                  "127.0.0.1", [&](int connected) { result.set_value(connected); },
                  device.CommandPort(), device.EventPort()),
              0);
    auto future = result.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(future.get(), 1);
    EXPECT_TRUE(m_client->IsConnected());
}

TEST_F(DevClientTest, DisconnectCutsAConnectShortWhileItsCheckIsUnanswered) {
    FakeDevice device([](const Bytes&) { return std::nullopt; });
    std::promise<int> result;
    ASSERT_EQ(m_client->StartConnect(
                  "127.0.0.1", [&](int connected) { result.set_value(connected); },
                  device.CommandPort(), device.EventPort()),
              0);
    while (device.Requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_client->Disconnect();
    auto future = result.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(future.get(), 0);
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_EQ(m_listener.Read([](auto& l) { return l.disconnects; }), 0);
}

TEST_F(DevClientTest, RequestWithoutAConnectionSendsNothing) {
    EXPECT_EQ(m_client->Request(DEV_CMD_CHECK, nullptr, 0), nullptr);
    EXPECT_EQ(m_client->CheckConnection(), 0);
    EXPECT_EQ(m_listener.Read([](auto& l) { return l.disconnects; }), 0);
}

} // namespace

// A screenshot lands through the atomic writer: a link is written through, the file keeps its
// permission bits, and a file of the user's beside it (whatever its name) is left alone.
TEST_F(DevClientTest, CaptureScreenReplacesTheFileAtomically) {
    Bytes png = {0x89, 'P', 'N', 'G', 7};
    FakeDevice device(
        Accepting([&](const Bytes&) { return TextReply(std::string(png.begin(), png.end())); }));
    ASSERT_TRUE(ConnectTo(device));
    namespace fs = std::filesystem;
    fs::path real = m_dir / "real.png", link = m_dir / "snap.png";
    testing_support::WriteFileBytes(real, "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, link);
    testing_support::WriteFileBytes(m_dir / "snap.png.part", "the user's own");
    EXPECT_EQ(m_client->CaptureScreen(link.c_str()), 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(testing_support::ReadFileBytes(real), std::string(png.begin(), png.end()));
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(testing_support::ReadFileBytes(m_dir / "snap.png.part"), "the user's own");
}
