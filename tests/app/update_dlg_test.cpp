// The update notice dialog and its browser host, under the test display.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/browser_host.h"
#include "app/update_dlg.h"
#include "platform/web_view.h"
#include "platform/window_message.h"
#include "services/shell_util.h"
#include "tests/support/event_pump.h"
#include "tests/support/recording_dialogs.h"
#include "tests/update/update_test_support.h"
#include "update/update_check.h"

namespace {

using namespace std::chrono_literals;
using testing_support::PumpUntilQuiet;

// These window tests start the main frame, which starts the update check: it stays off unless a
// test points it at its own server.
[[maybe_unused]] const bool kUpdateCheckOff = setenv("QUOBIN_UPDATE_URL", "off", 0) == 0;

// The shared pump with a longer default wait: the browser takes a while to start.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 10000) {
    return testing_support::PumpUntil(pred, timeoutMs);
}

CUpdateDlg* OpenUpdateDlg() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CUpdateDlg*>(window))
            if (dialog->IsModal())
                return dialog;
    return nullptr;
}

std::string RunJs(wxWebView* view, const std::string& script) {
    wxString result;
    if (!view->RunScript(wxString::FromUTF8(script), &result))
        return "<script failed>";
    return result.utf8_string();
}

// Opens the notice with ShowUpdateNotice and, inside its modal run, once the notice is in the
// browser, calls inspect(dialog) and closes the dialog. Returns ShowUpdateNotice's answer.
bool ShowAndInspect(IDesktop& desktop, IDialogs& dialogs, const std::string& html, int update,
                    const std::function<void(CUpdateDlg&)>& inspect, bool* inspected) {
    *inspected = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CUpdateDlg* dialog = OpenUpdateDlg();
        if (!dialog || !dialog->IsLoaded() || dialog->GetBrowser()->IsBusy())
            return;
        if (RunJs(dialog->GetBrowser(), "document.getElementById('notice')?'y':'n'") != "y")
            return;
        timer.Stop();
        inspect(*dialog);
        *inspected = true;
        dialog->EndModal(wxID_CANCEL);
    });
    timer.Start(20);
    auto giveUp = std::chrono::steady_clock::now() + 20s;
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (std::chrono::steady_clock::now() > giveUp)
            if (CUpdateDlg* dialog = OpenUpdateDlg())
                dialog->EndModal(wxID_CANCEL);
    });
    watchdog.Start(200);
    return ShowUpdateNotice(nullptr, html, update, desktop, dialogs);
}

const std::string kNotice = "<html><body><p id=\"notice\">新版本 6 可以下载了</p></body></html>";

class UpdateDlgTest : public testing::Test {
protected:
    void SetUp() override {
        // The notice is a modal dialog of ours: it is shown through the dialogs it is handed.
        m_dialogs.SetModalHook([this](wxDialog& dialog) {
            m_noticesShown += dynamic_cast<CUpdateDlg*>(&dialog) != nullptr;
            return dialog.ShowModal();
        });
    }

    std::vector<std::string> Opened() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_opened;
    }

    std::mutex m_lock;
    std::vector<std::string> m_opened;
    RecordingDialogs m_dialogs;
    int m_noticesShown = 0;
    ShellDesktop m_desktop{[this](const std::vector<std::string>& argv, bool) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_opened.push_back(argv.back());
        return true;
    }};
};

TEST_F(UpdateDlgTest, ShowsTheNoticeAndSaysWhetherToQuit) {
    for (int update : {0, 1, 7}) {
        bool inspected = false;
        bool quit = ShowAndInspect(
            m_desktop, m_dialogs, kNotice, update,
            [](CUpdateDlg& dialog) {
                EXPECT_EQ(dialog.GetTitle().utf8_string(), "更新提示");
                EXPECT_EQ(dialog.GetBrowser()->GetId(), CUpdateDlg::kBrowserId);
                EXPECT_FALSE(dialog.GetBrowser()->IsContextMenuEnabled());
                EXPECT_GT(dialog.GetClientSize().x, 400);
                EXPECT_EQ(
                    RunJs(dialog.GetBrowser(), "document.getElementById('notice').textContent"),
                    "新版本 6 可以下载了");
                EXPECT_EQ(RunJs(dialog.GetBrowser(),
                                "getComputedStyle(document.documentElement).overflow"),
                          "hidden");
            },
            &inspected);
        EXPECT_TRUE(inspected) << update;
        EXPECT_EQ(quit, update != 0);
    }
    EXPECT_EQ(m_noticesShown, 3);
}

TEST_F(UpdateDlgTest, NoticeInTheAnsiCodePageIsShownAsText) {
    std::string gbk = "<html><body><p id=\"notice\">\xB8\xFC\xD0\xC2</p></body></html>";
    bool inspected = false;
    ShowAndInspect(
        m_desktop, m_dialogs, gbk, 0,
        [](CUpdateDlg& dialog) {
            EXPECT_EQ(RunJs(dialog.GetBrowser(), "document.getElementById('notice').textContent"),
                      "更新");
        },
        &inspected);
    EXPECT_TRUE(inspected);
}

// A page of three links, a third of it each: the first calls JumpUrl, the second opens a new
// window, the third calls window.open (which used to bring the program down). The page's own
// script tries them all, and more, without the user.
const std::string kClickablePage =
    "<html><body style=\"margin:0\">"
    "<a id=\"notice\" href=\"#\" style=\"display:block;height:33vh\" "
    "onclick=\"window.external.JumpUrl('https://a.example/clicked');return false\">下载</a>"
    "<a id=\"popup\" href=\"https://a.example/blank\" target=\"_blank\" "
    "style=\"display:block;height:33vh\">新窗口</a>"
    "<a id=\"opener\" href=\"#\" style=\"display:block;height:33vh\" "
    "onclick=\"window.open('https://a.example/opened');return false\">打开</a>"
    "<script>window.external.JumpUrl('https://a.example/unasked');"
    "window.open('https://a.example/opened');"
    "for(var id of ['notice','popup','opener'])document.getElementById(id).click();"
    "setTimeout(function(){window.external.JumpUrl('https://a.example/later');},0);"
    "</script></body></html>";

TEST_F(UpdateDlgTest, WindowExternalOffersItsTwoMembersAndOpensOnlyOnAClick) {
    bool inspected = false;
    ShowAndInspect(
        m_desktop, m_dialogs, kClickablePage, 0,
        [this](CUpdateDlg& dialog) {
            wxWebView* view = dialog.GetBrowser();
            EXPECT_EQ(RunJs(view, "window.external.xxyyzz"), "Wibble");
            auto fails = [view](const std::string& call) {
                return RunJs(view, "(function(){try{" + call + ";return 'ran';}catch(e){return " +
                                       "e.name;}})()");
            };
            EXPECT_EQ(fails("window.external.JumpUrl(5)"), "Error");
            EXPECT_EQ(fails("window.external.JumpUrl('https://a.example/', 'b')"), "Error");
            EXPECT_EQ(fails("window.external.JumpUrl()"), "Error");
            EXPECT_EQ(fails("window.external.NoSuchMember"), "TypeError");
            // Refused by the host when posted past the page's object.
            RunJs(view, "window.webkit.messageHandlers.quobinExternal.postMessage("
                        "JSON.stringify(['https://a.example/posted']))");
            RunJs(view, "window.webkit.messageHandlers.quobinExternal.postMessage('nonsense')");
            // The page's messages and script results come back in order: once a later script's
            // result is in and what it brought has been handled, the posts have been too.
            RunJs(view, "0");
            ASSERT_TRUE(PumpUntilQuiet());
            EXPECT_EQ(Opened(), std::vector<std::string>{});
            // The user's clicks open the links' addresses, one each.
            dialog.Raise();
            wxUIActionSimulator sim;
            const wxRect area = view->GetScreenRect();
            for (int sixth : {1, 3, 5}) {
                size_t before = Opened().size();
                sim.MouseMove(area.GetLeft() + area.GetWidth() / 2,
                              area.GetTop() + area.GetHeight() * sixth / 6);
                ASSERT_TRUE(PumpUntilQuiet());
                sim.MouseClick();
                EXPECT_TRUE(PumpUntil([&] { return Opened().size() > before; })) << sixth;
            }
            // Whatever else the clicks set off has come back before the list is checked.
            RunJs(view, "0");
            ASSERT_TRUE(PumpUntilQuiet());
        },
        &inspected);
    EXPECT_TRUE(inspected);
    EXPECT_EQ(Opened(),
              (std::vector<std::string>{"https://a.example/clicked", "https://a.example/blank",
                                        "https://a.example/opened"}));
}

// A loopback page server that records the paths asked for.
class RecordingServer {
public:
    RecordingServer()
        : m_server([this](const std::string& path, int) {
              std::lock_guard<std::mutex> guard(m_lock);
              m_paths.push_back(path);
              return update_test::HttpReply(
                  200, "<html><body><p id=\"moved\">elsewhere</p></body></html>",
                  "Content-Type: text/html\r\n");
          }) {
        update_test::NoProxies();
    }
    std::string Url(const std::string& path) const { return m_server.Url(path); }
    std::vector<std::string> Paths() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_paths;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_paths;
    update_test::LoopbackHttpServer m_server;
};

// However the notice's page tries to move the browser by itself, the browser stays on the notice
// and asks nothing of the other address.
TEST_F(UpdateDlgTest, TheNoticeNeverLeavesItself) {
    RecordingServer server;
    const std::string next = server.Url("/next");
    const std::string notice = "<p id=\"notice\">新版本</p>";
    const struct {
        const char* how;
        std::string html;
    } cases[] = {
        {"location", notice + "<script>location.href='" + next + "';</script>"},
        {"refresh", "<meta http-equiv=\"refresh\" content=\"0;url=" + next + "\">" + notice},
        {"form", notice + "<form id=\"f\" action=\"" + next +
                     "\"></form><script>document.getElementById('f').submit();</script>"},
        {"link", notice + "<a id=\"a\" href=\"" + next +
                     "\">a</a><script>document.getElementById('a').click();</script>"},
        {"frame", notice + "<iframe src=\"" + next + "\"></iframe>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        bool inspected = false;
        ShowAndInspect(
            m_desktop, m_dialogs, "<html><body>" + c.html + "</body></html>", 0,
            [&](CUpdateDlg& dialog) {
                wxWebView* view = dialog.GetBrowser();
                EXPECT_FALSE(PumpUntil([&] { return !server.Paths().empty(); }, 1500));
                EXPECT_EQ(RunJs(view, "document.getElementById('notice')?'y':'n'"), "y");
                EXPECT_EQ(RunJs(view, "location.href"), "about:blank");
                EXPECT_EQ(RunJs(view, "typeof window.external.JumpUrl"), "function");
            },
            &inspected);
        EXPECT_TRUE(inspected);
        EXPECT_EQ(server.Paths(), std::vector<std::string>{});
        EXPECT_EQ(Opened(), std::vector<std::string>{});
    }
}

// What a click opens is an address the notice's signed HTML holds: a plain link opens in the
// user's browser (not in the notice), and a link whose address the page's script made up opens
// nothing.
TEST_F(UpdateDlgTest, AClickOpensOnlyAnAddressTheNoticeHolds) {
    RecordingServer server;
    const std::string plain = server.Url("/plain"), last = server.Url("/last");
    const std::string html =
        "<html><body style=\"margin:0\">"
        "<a id=\"notice\" href=\"" +
        plain +
        "\" style=\"display:block;height:33vh\">下载</a>"
        "<a id=\"changed\" href=\"" +
        server.Url("/signed") +
        "\" target=\"_blank\" style=\"display:block;height:33vh\">新窗口</a>"
        "<a id=\"last\" href=\"" +
        last +
        "\" style=\"display:block;height:33vh\">最后</a>"
        "<script>var a=document.getElementById('changed');"
        "a.href=a.href.replace('signed','made'+'-up');"
        "a.onclick=function(){window.external.JumpUrl(location.origin+'/also-made-up');};"
        "</script></body></html>";
    bool inspected = false;
    ShowAndInspect(
        m_desktop, m_dialogs, html, 0,
        [&](CUpdateDlg& dialog) {
            wxWebView* view = dialog.GetBrowser();
            dialog.Raise();
            wxUIActionSimulator sim;
            const wxRect area = view->GetScreenRect();
            for (int sixth : {1, 3, 5}) {
                sim.MouseMove(area.GetLeft() + area.GetWidth() / 2,
                              area.GetTop() + area.GetHeight() * sixth / 6);
                ASSERT_TRUE(PumpUntilQuiet());
                sim.MouseClick();
            }
            // Clicks are handled in order: once the last has opened, the others are done.
            EXPECT_TRUE(PumpUntil([&] { return Opened().size() >= 2; }));
            EXPECT_EQ(RunJs(view, "document.getElementById('notice')?'y':'n'"), "y");
        },
        &inspected);
    EXPECT_TRUE(inspected);
    EXPECT_EQ(Opened(), (std::vector<std::string>{plain, last}));
    EXPECT_EQ(server.Paths(), std::vector<std::string>{});
}

// A page other than the notice gets no window.external, in a view set up as the notice's.
TEST_F(UpdateDlgTest, OnlyTheNoticeHasWindowExternal) {
    RecordingServer server;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Quobin");
    wxWebView* view = web_view::New(frame, wxID_ANY);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(InstallBrowserHost(view, m_desktop, {server.Url("/page")}));
    frame->Show();
    view->LoadURL(server.Url("/page"));
    ASSERT_TRUE(PumpUntil([&] {
        return !view->IsBusy() && RunJs(view, "document.getElementById('moved')?'y':'n'") == "y";
    }));
    EXPECT_NE(RunJs(view, "(function(){try{return typeof window.external.JumpUrl;}"
                          "catch(e){return 'none';}})()"),
              "function");
    frame->Destroy();
    EXPECT_TRUE(PumpUntil([frame] { return !wxTopLevelWindows.Find(frame); }));
}

TEST(BrowserHost, NamesAndJumpUrlArguments) {
    EXPECT_EQ(CImpIDispatch::GetIDOfName("JumpUrl"), CImpIDispatch::kIdJumpUrl);
    EXPECT_EQ(CImpIDispatch::GetIDOfName("xxyyzz"), CImpIDispatch::kIdWibble);
    for (const char* name : {"xxother", "jumpurl", "JumpUrl2", ""})
        EXPECT_EQ(CImpIDispatch::GetIDOfName(name), CImpIDispatch::kUnknownName) << name;

    std::vector<std::string> opened;
    ShellDesktop desktop([&](const std::vector<std::string>& argv, bool) {
        opened.push_back(argv.back());
        return true;
    });
    struct Case {
        const char* arguments;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"[\"https://a.example/\"]", true},
        {"[\"http://a.example/\"]", true},
        {"[\"mailto:a@a.example\"]", true},
        {"[\"file:///etc/passwd\"]", false},
        {"[\"--help\"]", false},
        {"[5]", false},
        {"[\"https://a\",\"b\"]", false},
        {"[]", false},
        {"\"https://a.example/\"", false},
        {"not json", false},
        {"[[[[[[[[[[[[[[[[[[[[[[[", false},
    };
    const std::set<std::string> addresses = {"https://a.example/", "http://a.example/",
                                             "mailto:a@a.example", "file:///etc/passwd", "--help"};
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_EQ(CImpIDispatch::InvokeJumpUrl(c.arguments, addresses, desktop), c.opens)
            << c.arguments;
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.arguments;
    }
    // Only an address the notice holds.
    EXPECT_FALSE(CImpIDispatch::InvokeJumpUrl("[\"https://b.example/\"]", addresses, desktop));
    EXPECT_TRUE(opened.empty());
}

// The road the main frame uses: a worker hands the notice over, the frame's thread shows it; a
// mandatory notice closes the frame afterwards.
TEST_F(UpdateDlgTest, HandlerShowsOnTheFrameThreadAndClosesForAMandatoryNotice) {
    for (int update : {0, 1}) {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Quobin");
        bool destroyed = false;
        frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
            e.Skip();
            if (e.GetEventObject() == frame)
                destroyed = true;
        });
        frame->Show();
        std::shared_ptr<MessageTarget> target = MessageTarget::Create(frame);
        UpdateNoticeHandler handler = MakeUpdateNoticeHandler(frame, target, m_desktop, m_dialogs);

        std::atomic<bool> shown{false};
        wxTimer closer;
        closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (CUpdateDlg* dialog = OpenUpdateDlg()) {
                shown = true;
                dialog->EndModal(wxID_CANCEL);
            }
        });
        closer.Start(20);
        auto delivered = std::async(std::launch::async, [&] { return handler(kNotice, update); });
        ASSERT_TRUE(PumpUntil([&] { return delivered.wait_for(0s) == std::future_status::ready; }));
        EXPECT_TRUE(delivered.get());
        EXPECT_TRUE(shown);
        PumpUntil([&] { return destroyed; }, update ? 5000 : 300);
        EXPECT_EQ(destroyed, update != 0) << update;
        if (!destroyed) {
            frame->Destroy();
            PumpUntil([&] { return destroyed; });
        }
        // A frame that is gone takes no notice.
        EXPECT_FALSE(handler(kNotice, 0));
    }
}

TEST_F(UpdateDlgTest, StartedCheckShowsANoticeFromTheLoopbackHost) {
    update_test::NoProxies();
    std::string page = update_test::SignedPage(update_test::NoticeJson(6, 0, kNotice),
                                               update_test::NoticePrivateKey());
    update_test::LoopbackHttpServer server(
        [&](const std::string&, int) { return update_test::HttpReply(200, page); });
    setenv("QUOBIN_UPDATE_URL", server.Url().c_str(), 1);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Quobin");
    std::shared_ptr<MessageTarget> target = MessageTarget::Create(frame);
    std::string text;
    wxTimer reader;
    reader.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CUpdateDlg* dialog = OpenUpdateDlg();
        if (!dialog || !dialog->IsLoaded())
            return;
        std::string got =
            RunJs(dialog->GetBrowser(), "(document.getElementById('notice')||{}).textContent||''");
        if (got.empty())
            return;
        text = got;
        dialog->EndModal(wxID_CANCEL);
    });
    reader.Start(20);
    UpdateCheck check;
    ASSERT_TRUE(check.Start(MakeUpdateNoticeHandler(frame, target, m_desktop, m_dialogs),
                            update_test::NoticePublicKey()));
    setenv("QUOBIN_UPDATE_URL", "off", 1);
    EXPECT_TRUE(PumpUntil([&] { return !text.empty(); }, 20000));
    EXPECT_EQ(text, "新版本 6 可以下载了");
    check.Stop();
    frame->Destroy();
    EXPECT_TRUE(PumpUntil([frame] { return !wxTopLevelWindows.Find(frame); }));
}

} // namespace
