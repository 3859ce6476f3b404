#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "update/update_check.h"
#include "update/update_fetch.h"
#include "update/update_notice.h"
#include "tests/update/tls_test_server.h"
#include "tests/update/update_test_support.h"

namespace {

using namespace std::chrono_literals;
using update_test::Base64;
using update_test::ClosedLoopbackPort;
using update_test::HttpReply;
using update_test::LoopbackCaFile;
using update_test::LoopbackHttpServer;
using update_test::LoopbackHttpsServer;
using update_test::NoticeJson;
using update_test::NoticePrivateKey;
using update_test::NoticePublicKey;
using update_test::SignedPage;

// Sets (or with null, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_had ? setenv(m_name, m_old.c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

class UpdateFetchTest : public testing::Test {
protected:
    static void SetUpTestSuite() { update_test::NoProxies(); }
};

std::string ClosedUrl() {
    return "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/update/index.html";
}

TEST(UpdatePageUrl, EnvironmentDecides) {
    const std::string standard = "https://update.quobin.invalid/update/index.html";
    struct Case {
        const char* url; // QUOBIN_UPDATE_URL, null: unset
        const char* ci;  // CI, null: unset
        std::string expected;
    };
    const std::vector<Case> cases = {
        {nullptr, nullptr, standard},
        {nullptr, "", standard},
        {nullptr, "true", standard}, // an automated run is no reason of the program's
        {"off", nullptr, ""},
        {"", nullptr, ""},
        {"http://127.0.0.1:9/u", "true", "http://127.0.0.1:9/u"},
    };
    for (const Case& c : cases) {
        ScopedEnv url("QUOBIN_UPDATE_URL", c.url);
        ScopedEnv ci("CI", c.ci);
        EXPECT_EQ(UpdatePageUrl(), c.expected) << (c.url ? c.url : "-") << (c.ci ? c.ci : "-");
    }
}

TEST(UpdateText, Utf8ToAnsiChecked) {
    EXPECT_EQ(Utf8ToAnsiChecked("abc+/="), "abc+/=");
    EXPECT_EQ(Utf8ToAnsiChecked("更新"), "\xB8\xFC\xD0\xC2");
    try {
        Utf8ToAnsiChecked("a\xff");
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid UTF-8 sequence.");
    }
}

TEST_F(UpdateFetchTest, AnswersAndWhatTheyMean) {
    HttpReply hangUp{200, "x"};
    hangUp.hangUp = true;
    HttpReply cutShort{200, "abc"};
    cutShort.announced = 100;
    struct Case {
        const char* name;
        HttpReply reply;
        UpdatePageStatus status;
    };
    const std::vector<Case> cases = {
        {"page", {200, "aGVsbG8=\n"}, UpdatePageStatus::kPage},
        {"empty page", {200, ""}, UpdatePageStatus::kRetry},
        {"no content", {204, ""}, UpdatePageStatus::kRetry},
        {"hang-up", hangUp, UpdatePageStatus::kRetry},
        {"cut short", cutShort, UpdatePageStatus::kRetry},
        {"server error", {500, "oops"}, UpdatePageStatus::kRetry},
        {"busy", {503, ""}, UpdatePageStatus::kRetry},
        {"too many", {429, ""}, UpdatePageStatus::kRetry},
        {"not found", {404, "<html>gone</html>"}, UpdatePageStatus::kNoPage},
        {"forbidden", {403, "no"}, UpdatePageStatus::kNoPage},
        {"not UTF-8", {200, "abc\xff"}, UpdatePageStatus::kNoPage},
        {"over the bound",
         {200, std::string(kMaxUpdatePageBytes + 1, 'A')},
         UpdatePageStatus::kNoPage},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server([&](const std::string&, int) { return c.reply; });
        UpdatePage page = FetchUpdatePage(server.Url());
        EXPECT_EQ(page.status, c.status) << c.name;
        EXPECT_EQ(page.text, c.status == UpdatePageStatus::kPage ? c.reply.body : "") << c.name;
        EXPECT_EQ(server.requests(), 1) << c.name;
    }
}

TEST_F(UpdateFetchTest, FollowsRedirectsButNotForever) {
    LoopbackHttpServer server([](const std::string& path, int) {
        if (path == "/moved")
            return HttpReply{302, "", "Location: /update/index.html\r\n"};
        if (path == "/loop")
            return HttpReply{302, "", "Location: /loop\r\n"};
        if (path == "/elsewhere")
            return HttpReply{302, "", "Location: file:///etc/passwd\r\n"};
        return HttpReply{200, "cGFnZQ=="};
    });
    UpdatePage moved = FetchUpdatePage(server.Url("/moved"));
    EXPECT_EQ(moved.status, UpdatePageStatus::kPage);
    EXPECT_EQ(moved.text, "cGFnZQ==");
    EXPECT_EQ(FetchUpdatePage(server.Url("/loop")).status, UpdatePageStatus::kRetry);
    EXPECT_NE(FetchUpdatePage(server.Url("/elsewhere")).status, UpdatePageStatus::kPage);
    EXPECT_NE(FetchUpdatePage("file:///etc/passwd").status, UpdatePageStatus::kPage);
}

TEST_F(UpdateFetchTest, HttpsFollowsHttpsRedirectsOnly) {
    LoopbackHttpServer plain([](const std::string&, int) { return HttpReply{200, "cGxhaW4="}; });
    std::string here;
    LoopbackHttpsServer server([&](const std::string& path, int) {
        if (path == "/moved")
            return HttpReply{302, "", "Location: " + here + "/update/index.html\r\n"};
        if (path == "/down")
            return HttpReply{302, "", "Location: " + plain.Url() + "\r\n"};
        return HttpReply{200, "c2VjdXJl"};
    });
    here = server.Url("");
    struct Case {
        const char* path;
        UpdatePageStatus status;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"/update/index.html", UpdatePageStatus::kPage, "c2VjdXJl"},
        {"/moved", UpdatePageStatus::kPage, "c2VjdXJl"},
        {"/down", UpdatePageStatus::kNoPage, ""},
    };
    for (const Case& c : cases) {
        UpdatePage page = FetchUpdatePage(server.Url(c.path), {}, LoopbackCaFile());
        EXPECT_EQ(page.status, c.status) << c.path;
        EXPECT_EQ(page.text, c.text) << c.path;
    }
    EXPECT_EQ(plain.requests(), 0);
    // The server's certificate is checked: without its issuer the page is not read.
    EXPECT_EQ(FetchUpdatePage(server.Url()).status, UpdatePageStatus::kRetry);
}

TEST_F(UpdateFetchTest, UnreachableHostIsWorthAnotherTry) {
    EXPECT_EQ(FetchUpdatePage(ClosedUrl()).status, UpdatePageStatus::kRetry);
}

TEST_F(UpdateFetchTest, StopCutsATransferShort) {
    LoopbackHttpServer server([](const std::string&, int) {
        HttpReply slow(200, "x");
        slow.delayMs = 60000;
        return slow;
    });
    std::atomic<bool> stop{false};
    auto fetch = std::async(std::launch::async, [&] {
        return FetchUpdatePage(server.Url(), [&] { return stop.load(); });
    });
    while (server.requests() == 0)
        std::this_thread::sleep_for(5ms);
    stop = true;
    ASSERT_EQ(fetch.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(fetch.get().status, UpdatePageStatus::kRetry);
}

struct Shown {
    std::vector<std::pair<std::string, int>> notices;
    UpdateNoticeHandler Handler(bool delivered = true) {
        return [this, delivered](const std::string& html, int update) {
            notices.emplace_back(html, update);
            return delivered;
        };
    }
};

// A check against a test server, trusting the test key (or `key`) and asking again at once.
UpdateCheckResult RunFast(const std::string& url, const UpdateNoticeHandler& show,
                          std::string key = NoticePublicKey(), std::string caFile = {}) {
    UpdateCheckStop stop;
    return RunUpdateCheck({url, std::move(key), 1ms, std::move(caFile)}, show, stop);
}

TEST_F(UpdateFetchTest, CheckActsOnNewerNoticesOnly) {
    struct Case {
        int ver;
        int update;
        UpdateCheckResult result;
    };
    const std::vector<Case> cases = {
        {5, 1, UpdateCheckResult::kNothing},
        {6, 0, UpdateCheckResult::kShown},
        {6, 1, UpdateCheckResult::kShown},
    };
    std::string key = NoticePrivateKey();
    for (const Case& c : cases) {
        std::string page = SignedPage(NoticeJson(c.ver, c.update, "<p>新</p>"), key);
        LoopbackHttpServer server([&](const std::string&, int) { return HttpReply{200, page}; });
        Shown shown;
        EXPECT_EQ(RunFast(server.Url(), shown.Handler()), c.result) << c.ver;
        if (c.result == UpdateCheckResult::kShown) {
            ASSERT_EQ(shown.notices.size(), 1u);
            EXPECT_EQ(shown.notices[0].first, "<p>新</p>");
            EXPECT_EQ(shown.notices[0].second, c.update);
        } else {
            EXPECT_TRUE(shown.notices.empty());
        }
        EXPECT_EQ(server.requests(), 1);
    }
}

TEST_F(UpdateFetchTest, CheckKeepsAskingUntilThePageIsThere) {
    std::string page = SignedPage(NoticeJson(6, 0, "<p>later</p>"), NoticePrivateKey());
    // A hang-up, an empty answer, a server error, then the page.
    LoopbackHttpServer server([&](const std::string&, int n) {
        HttpReply reply(n == 2 ? 503 : 200, n < 3 ? "" : page);
        reply.hangUp = n == 0;
        return reply;
    });
    Shown shown;
    EXPECT_EQ(RunFast(server.Url(), shown.Handler()), UpdateCheckResult::kShown);
    EXPECT_EQ(server.requests(), 4);
    ASSERT_EQ(shown.notices.size(), 1u);
    EXPECT_EQ(shown.notices[0].first, "<p>later</p>");
}

TEST_F(UpdateFetchTest, CheckEndsOnPagesWithoutANotice) {
    struct Case {
        const char* name;
        HttpReply reply;
    };
    const std::vector<Case> cases = {
        {"missing", {404, "gone"}},
        {"garbage", {200, "<html>hello</html>"}},
        {"foreign signer",
         {200, SignedPage(NoticeJson(9, 1, "x"), update_test::OtherPrivateKey())}},
        {"not JSON", {200, SignedPage("ver=9", NoticePrivateKey())}},
        {"one foreign block",
         {200, Base64(update_test::SignedBlocks(NoticeJson(9, 1, "x"), NoticePrivateKey()) +
                      update_test::SignedBlocks(" ", update_test::OtherPrivateKey()))}},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server([&](const std::string&, int) { return c.reply; });
        Shown shown;
        EXPECT_EQ(RunFast(server.Url(), shown.Handler()), UpdateCheckResult::kNothing) << c.name;
        EXPECT_TRUE(shown.notices.empty()) << c.name;
        EXPECT_EQ(server.requests(), 1) << c.name;
    }
}

TEST_F(UpdateFetchTest, CheckWithTheBuiltinKeyRefusesTheTestKey) {
    std::string page = SignedPage(NoticeJson(9, 1, "<p>x</p>"), NoticePrivateKey());
    LoopbackHttpServer server([&](const std::string&, int) { return HttpReply{200, page}; });
    Shown shown;
    EXPECT_EQ(RunFast(server.Url(), shown.Handler(), BuiltinUpdateKeyPem()),
              UpdateCheckResult::kNothing);
    EXPECT_TRUE(shown.notices.empty());
}

TEST_F(UpdateFetchTest, NoticeBehindARedirectToPlainHttpIsNotShown) {
    std::string page = SignedPage(NoticeJson(6, 1, "<p>x</p>"), NoticePrivateKey());
    LoopbackHttpServer plain([&](const std::string&, int) { return HttpReply{200, page}; });
    LoopbackHttpsServer server([&](const std::string& path, int) {
        if (path == "/update/index.html")
            return HttpReply{301, "", "Location: " + plain.Url() + "\r\n"};
        return HttpReply{200, page};
    });
    Shown shown;
    EXPECT_EQ(RunFast(server.Url(), shown.Handler(), NoticePublicKey(), LoopbackCaFile()),
              UpdateCheckResult::kNothing);
    EXPECT_TRUE(shown.notices.empty());
    EXPECT_EQ(plain.requests(), 0);
    // The same notice straight from the https host is shown.
    EXPECT_EQ(RunFast(server.Url("/direct"), shown.Handler(), NoticePublicKey(), LoopbackCaFile()),
              UpdateCheckResult::kShown);
}

TEST_F(UpdateFetchTest, UndeliveredNoticeIsReported) {
    std::string page = SignedPage(NoticeJson(6, 1, "<p>x</p>"), NoticePrivateKey());
    LoopbackHttpServer server([&](const std::string&, int) { return HttpReply{200, page}; });
    Shown shown;
    EXPECT_EQ(RunFast(server.Url(), shown.Handler(false)), UpdateCheckResult::kUndelivered);
}

TEST_F(UpdateFetchTest, StopEndsTheWaitBetweenAttempts) {
    UpdateCheckStop stop;
    Shown shown;
    LoopbackHttpServer hangsUp([](const std::string&, int) {
        HttpReply none;
        none.hangUp = true;
        return none;
    });
    auto run = std::async(std::launch::async, [&] {
        return RunUpdateCheck({hangsUp.Url(), NoticePublicKey(), 1h, {}}, shown.Handler(), stop);
    });
    // The first attempt has been made: what follows it is the hour's wait.
    ASSERT_TRUE(testing_support::WaitFor([&] { return hangsUp.requests() > 0; }, 30000));
    stop.Stop();
    ASSERT_EQ(run.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(run.get(), UpdateCheckResult::kStopped);
    EXPECT_TRUE(shown.notices.empty());
}

TEST_F(UpdateFetchTest, StartedCheckRunsOnAWorker) {
    std::string page = SignedPage(NoticeJson(6, 1, "<p>worker</p>"), NoticePrivateKey());
    LoopbackHttpServer server([&](const std::string&, int) { return HttpReply{200, page}; });
    {
        ScopedEnv off("QUOBIN_UPDATE_URL", "off");
        UpdateCheck check;
        EXPECT_FALSE(check.Start([](const std::string&, int) { return true; }));
    }
    ScopedEnv url("QUOBIN_UPDATE_URL", server.Url().c_str());
    std::promise<std::pair<std::string, int>> got;
    const std::thread::id self = std::this_thread::get_id();
    std::atomic<bool> onWorker{false};
    UpdateCheck check;
    auto show = [&](const std::string& html, int update) {
        onWorker = std::this_thread::get_id() != self;
        got.set_value({html, update});
        return true;
    };
    ASSERT_TRUE(check.Start(show, NoticePublicKey()));
    EXPECT_FALSE(check.Start(show, NoticePublicKey())); // one worker per check
    auto result = got.get_future();
    ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(result.get(), std::make_pair(std::string("<p>worker</p>"), 1));
    EXPECT_TRUE(onWorker);
    check.Stop();
}

// The check's owner ends its worker: while it polls an address that does not answer, or while
// a transfer hangs, stopping or destroying the check joins the worker at once.
TEST_F(UpdateFetchTest, TheOwnerEndsAPollingWorker) {
    LoopbackHttpServer hangsUp([](const std::string&, int) {
        HttpReply none;
        none.hangUp = true; // the worker then waits before asking again
        return none;
    });
    LoopbackHttpServer silent([&](const std::string&, int) {
        HttpReply reply{200, "x"};
        reply.delayMs = 60000; // far past the test's own time
        return reply;
    });
    for (LoopbackHttpServer* server : {&hangsUp, &silent}) {
        const std::string address = server->Url();
        SCOPED_TRACE(address);
        ScopedEnv url("QUOBIN_UPDATE_URL", address.c_str());
        std::atomic<int> calls{0};
        int threads = testing_support::ThreadCount();
        {
            UpdateCheck check;
            ASSERT_TRUE(check.Start([&](const std::string&, int) { return ++calls, true; }));
            // Into the wait or the transfer: the server has had the request.
            ASSERT_TRUE(testing_support::WaitFor([&] { return server->requests() > 0; }, 30000));
        }
        EXPECT_EQ(testing_support::ThreadCount(), threads);
        EXPECT_EQ(calls, 0);
    }
}

} // namespace
