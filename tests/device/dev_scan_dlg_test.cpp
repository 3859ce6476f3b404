#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include "device/core/adb_mgr.h"
#include "device/core/device_services.h"
#include "device/core/worker_threads.h"
#include "device/dev_scan_dlg.h"
#include "protocol/discovery_packet.h"
#include "tests/support/close_box.h"
#include "tests/support/modal_script.h"
#include "tests/support/mouse_click.h"
#include "tests/support/recording_dialogs.h"

namespace {

// The dialog's sources and the channel, recorded; nothing reaches adb or the network.
struct FakeSources {
    std::mutex lock;
    std::vector<std::string> calls;
    std::vector<DevInfo> network;
    std::map<std::string, std::string> adb;
    int forwardResult = 1;
    std::set<int> portsInUse; // this machine's ports another program holds
    int installed = 0;
    int connectResult = 1;
    bool connected = false;
    // While set, connect waits until released.
    bool holdConnect = false;
    std::condition_variable released;
    WorkerThreads workers; // last: the connect worker goes before what it uses

    void Record(const std::string& call) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(call);
    }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
    void Release() {
        std::lock_guard<std::mutex> guard(lock);
        holdConnect = false;
        released.notify_all();
    }

    DevScanBackend Backend() {
        DevScanBackend b;
        b.startAdbScan = [this] { Record("adb.start"); };
        b.collectAdb = [this] {
            Record("adb.collect");
            std::lock_guard<std::mutex> guard(lock);
            return adb;
        };
        b.startDiscovery = [this] { Record("finder.start"); };
        b.collectDiscovery = [this](std::vector<DevInfo>* list) {
            Record("finder.collect");
            std::lock_guard<std::mutex> guard(lock);
            list->insert(list->end(), network.begin(), network.end());
        };
        b.forward = [this](const std::string& serial, int local, int remote) {
            Record("forward " + serial + " " + std::to_string(local) + " " +
                   std::to_string(remote));
            return forwardResult;
        };
        b.localPortInUse = [this](int port) {
            std::lock_guard<std::mutex> guard(lock);
            return portsInUse.count(port) != 0;
        };
        b.isPackageInstalled = [this](const std::string& serial, const std::string& package) {
            Record("installed? " + serial + " " + package);
            return installed;
        };
        b.install = [this](const std::string& serial, const std::string& file) {
            Record("install " + serial + " " + file);
            return 0;
        };
        b.startActivity = [this](const std::string& serial, const std::string& component) {
            Record("start " + serial + " " + component);
        };
        b.connect = [this](const std::string& host) {
            Record("connect " + host);
            std::unique_lock<std::mutex> guard(lock);
            released.wait(guard, [this] { return !holdConnect; });
            connected = connectResult != 0;
            return connectResult;
        };
        b.isConnected = [this] {
            std::lock_guard<std::mutex> guard(lock);
            return connected;
        };
        b.disconnect = [this] {
            Record("disconnect");
            std::lock_guard<std::mutex> guard(lock);
            connected = false;
        };
        b.agentPackageFile = [] { return std::string("/prog/apk/script.apk"); };
        b.startWorker = [this](std::function<void()> work) {
            return workers.Start(std::move(work));
        };
        return b;
    }
};

class DevScanDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dialog = new CDevScanDlg(nullptr, m_sources.Backend(), m_dialogs);
        m_dialog->Show();
    }
    void TearDown() override {
        m_sources.Release();
        WaitFor([this] { return !m_dialog->IsConnecting(); });
        m_dialog->Destroy();
        Pump();
    }

    static void Pump() {
        if (wxTheApp) {
            wxTheApp->ProcessPendingEvents();
        }
        wxYield();
    }
    // Pumps the user-interface thread until cond holds (false after 5 s).
    template <typename Cond> bool WaitFor(Cond cond) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    bool Enabled(int id) { return wxWindow::FindWindowById(id, m_dialog)->IsEnabled(); }
    std::string Title() { return m_dialog->GetTitle().utf8_string(); }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        wxListCtrl* list = m_dialog->DeviceList();
        for (long i = 0; i < list->GetItemCount(); ++i) {
            rows.push_back(list->GetItemText(i, 0).utf8_string() + "|" +
                           list->GetItemText(i, 1).utf8_string());
        }
        return rows;
    }
    void Select(long row) {
        m_dialog->DeviceList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    void ListDevices() {
        m_sources.network = {{"192.0.2.7", "phone-a", ""}, {"192.0.2.9", "phone-b", ""}};
        m_sources.adb = {{"S1", "msm8998"}, {"S2", "sdm660"}};
        m_dialog->OnBnClickedStartScan();
        m_dialog->OnBnClickedStopScan();
        m_sources.calls.clear();
    }
    void Connected() {
        ListDevices();
        Select(2);
        m_dialog->OnBnClickedConnect();
        ASSERT_TRUE(WaitFor([this] { return Enabled(IDC_DISCONNECT); }));
    }

    FakeSources m_sources;
    CDevScanDlg* m_dialog = nullptr;
    RecordingDialogs m_dialogs;
};

TEST_F(DevScanDlgTest, OpensWithOnlyStartEnabled) {
    EXPECT_EQ("设备搜索", Title());
    EXPECT_TRUE(Enabled(IDC_START_SCAN));
    EXPECT_FALSE(Enabled(IDC_STOP_SCAN));
    EXPECT_FALSE(Enabled(IDC_CONNECT));
    EXPECT_FALSE(Enabled(IDC_DISCONNECT));
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    m_dialog->DeviceList()->GetColumn(0, column);
    EXPECT_EQ("设备名称", column.GetText().utf8_string());
    m_dialog->DeviceList()->GetColumn(1, column);
    EXPECT_EQ("设备ip", column.GetText().utf8_string());
}

TEST_F(DevScanDlgTest, SearchCountsDotsAndCyclesUntilSomethingIsFound) {
    m_dialog->OnBnClickedStartScan();
    EXPECT_FALSE(Enabled(IDC_START_SCAN));
    EXPECT_TRUE(Enabled(IDC_STOP_SCAN));
    EXPECT_TRUE(m_dialog->IsSearching());
    std::vector<std::string> titles;
    for (int i = 0; i < 7; ++i) {
        m_dialog->OnSearchTick();
        titles.push_back(Title());
    }
    EXPECT_EQ((std::vector<std::string>{"设备搜索", "设备搜索.", "设备搜索..", "设备搜索...",
                                        "设备搜索....", "设备搜索.....", "设备搜索"}),
              titles);
    // A cycle that found nothing starts both sources again and goes on.
    m_dialog->SetSearchStartMs(0);
    m_dialog->OnSearchTick();
    EXPECT_TRUE(m_dialog->IsSearching());
    EXPECT_EQ((std::vector<std::string>{"adb.start", "finder.start", "finder.collect",
                                        "adb.collect", "adb.start", "finder.start"}),
              m_sources.Calls());
    // The next cycle finds devices: the search ends and lists them, adb rows first.
    m_sources.network = {{"192.0.2.7", "phone-a", ""}};
    m_sources.adb = {{"S1", "msm8998"}, {"192.0.2.7:5555", "phone-a-board"}};
    m_dialog->SetSearchStartMs(0);
    m_dialog->OnSearchTick();
    EXPECT_FALSE(m_dialog->IsSearching());
    EXPECT_EQ("设备搜索", Title());
    EXPECT_TRUE(Enabled(IDC_START_SCAN));
    EXPECT_FALSE(Enabled(IDC_STOP_SCAN));
    EXPECT_TRUE(Enabled(IDC_CONNECT));
    EXPECT_EQ((std::vector<std::string>{"msm8998|127.0.0.1", "phone-a-board|127.0.0.1",
                                        "phone-a|192.0.2.7"}),
              Rows());
}

TEST_F(DevScanDlgTest, StoppingWithNothingFoundKeepsTheList) {
    ListDevices();
    m_sources.network.clear();
    m_sources.adb.clear();
    m_dialog->OnBnClickedStartScan();
    m_dialog->OnBnClickedStopScan();
    EXPECT_FALSE(m_dialog->IsSearching());
    EXPECT_TRUE(Enabled(IDC_START_SCAN));
    EXPECT_FALSE(Enabled(IDC_STOP_SCAN));
    EXPECT_EQ(4u, Rows().size());
}

TEST_F(DevScanDlgTest, ConnectNeedsASelection) {
    ListDevices();
    m_dialog->OnBnClickedConnect();
    EXPECT_EQ(std::vector<std::string>{"请先选中一个设备"}, m_dialogs.Boxes());
    EXPECT_TRUE(m_sources.Calls().empty());
    EXPECT_FALSE(m_dialog->IsConnecting());
}

TEST_F(DevScanDlgTest, NetworkDeviceSkipsEveryAdbStep) {
    ListDevices();
    ASSERT_EQ("phone-b|192.0.2.9", Rows()[2]);
    Select(2);
    m_dialog->OnBnClickedConnect();
    EXPECT_FALSE(Enabled(IDC_CONNECT));
    ASSERT_TRUE(WaitFor([this] { return Enabled(IDC_DISCONNECT); }));
    EXPECT_EQ(std::vector<std::string>{"connect 192.0.2.9"}, m_sources.Calls());
    EXPECT_FALSE(Enabled(IDC_CONNECT));
    EXPECT_EQ("设备搜索", Title());
    EXPECT_TRUE(m_dialogs.Boxes().empty());

    m_dialog->OnBnClickedDisconnect();
    EXPECT_TRUE(Enabled(IDC_CONNECT));
    EXPECT_FALSE(Enabled(IDC_DISCONNECT));
    EXPECT_EQ("disconnect", m_sources.Calls().back());
}

// The link goes while the dialog is open (the device lost): connecting is offered again.
TEST_F(DevScanDlgTest, ALinkLostWhileOpenOffersConnectingAgain) {
    Connected();
    {
        std::lock_guard<std::mutex> guard(m_sources.lock);
        m_sources.connected = false;
    }
    EXPECT_TRUE(WaitFor([this] { return Enabled(IDC_CONNECT) && !Enabled(IDC_DISCONNECT); }));
    EXPECT_TRUE(m_dialogs.Boxes().empty());
}

TEST_F(DevScanDlgTest, AdbDevicePreparesTheAgentThenConnectsLocally) {
    ListDevices();
    ASSERT_EQ("sdm660|127.0.0.1", Rows()[0]);
    Select(0);
    m_dialog->OnBnClickedConnect();
    ASSERT_TRUE(WaitFor([this] { return Enabled(IDC_DISCONNECT); }));
    EXPECT_EQ((std::vector<std::string>{
                  "forward S2 10081 10081", "forward S2 10082 10082", "installed? S2 vud.uz.evivev",
                  "install S2 /prog/apk/script.apk",
                  "start S2 vud.uz.evivev/.activity.SplashActivity", "connect 127.0.0.1"}),
              m_sources.Calls());
}

TEST_F(DevScanDlgTest, FailuresShowTheirMessages) {
    ListDevices();
    m_sources.forwardResult = 0;
    Select(1);
    m_dialog->OnBnClickedConnect();
    ASSERT_TRUE(WaitFor([this] { return Enabled(IDC_CONNECT); }));
    EXPECT_EQ(std::vector<std::string>{"forward S1 10081 10081"}, m_sources.Calls());
    EXPECT_EQ(std::vector<std::string>{"连接设备失败，请检查usb线连接是否正常"}, m_dialogs.Boxes());
    EXPECT_FALSE(Enabled(IDC_DISCONNECT));

    m_sources.calls.clear();
    m_sources.forwardResult = 1;
    m_sources.installed = 1; // installed already: no installation
    m_sources.connectResult = 0;
    m_dialog->OnBnClickedConnect();
    ASSERT_TRUE(WaitFor([this] { return m_dialogs.Boxes().size() == 2; }));
    EXPECT_EQ("连接设备失败，请检查网络是否正常和防火墙是否关闭并重试", m_dialogs.Boxes()[1]);
    EXPECT_EQ((std::vector<std::string>{
                  "forward S1 10081 10081", "forward S1 10082 10082", "installed? S1 vud.uz.evivev",
                  "start S1 vud.uz.evivev/.activity.SplashActivity", "connect 127.0.0.1"}),
              m_sources.Calls());
    EXPECT_TRUE(Enabled(IDC_CONNECT));
}

namespace {

void ClickButton(wxWindow* dialog, int id) {
    wxWindow* button = wxWindow::FindWindowById(id, dialog);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsEnabled());
    testing_support::ClickOnScreen(button);
}

} // namespace

// adb cannot forward a port another program listens on: the message names the port rather
// than blaming the cable.
TEST_F(DevScanDlgTest, APortHeldByAnotherProgramIsNamed) {
    ListDevices();
    m_sources.forwardResult = 0;
    const struct {
        std::set<int> held;
        std::string box;
    } cases[] = {
        {{10081}, "连接设备失败，本机端口10081已被其他程序占用，请关闭占用该端口的程序后重试"},
        {{}, "连接设备失败，请检查usb线连接是否正常"},
    };
    m_dialog->Raise();
    for (const auto& c : cases) {
        m_sources.portsInUse = c.held;
        m_dialogs.ClearBoxes();
        Select(1);
        ClickButton(m_dialog, IDC_CONNECT);
        ASSERT_TRUE(WaitFor([this] { return !m_dialogs.Boxes().empty(); }));
        EXPECT_EQ(std::vector<std::string>{c.box}, m_dialogs.Boxes());
        ASSERT_TRUE(WaitFor([this] { return Enabled(IDC_CONNECT); }));
    }
}

// A device's name longer than a datagram keeps is cut between characters, so the row still
// shows it.
TEST_F(DevScanDlgTest, ALongChineseNameIsListedCutBetweenCharacters) {
    std::string name;
    for (int i = 0; i < 200; ++i)
        name += "测";
    const std::string datagram = "HTTP/1.1 200 OK\r\nST:SSDP_NAME\r\nDATA:" + name + "\r\n";
    SsdpPacket packet;
    ASSERT_EQ(0, SsdpParsePacket(datagram.data(), datagram.size(), &packet));
    m_sources.network = {{"192.0.2.7", packet.data, ""}};
    m_dialog->Raise();
    ClickButton(m_dialog, IDC_START_SCAN);
    ASSERT_TRUE(WaitFor([this] { return Enabled(IDC_STOP_SCAN); }));
    ClickButton(m_dialog, IDC_STOP_SCAN);
    ASSERT_TRUE(WaitFor([this] { return !Rows().empty(); }));
    // 511 bytes hold 170 whole characters (three bytes each) and a byte of the next.
    EXPECT_EQ(std::vector<std::string>{name.substr(0, 510) + "|192.0.2.7"}, Rows());
}

// While the worker runs, neither the close box nor Esc ends the dialog; the title counts dots.
TEST_F(DevScanDlgTest, ClosingIsRefusedWhileConnecting) {
    ListDevices();
    m_sources.holdConnect = true;
    Select(3);
    m_dialog->OnBnClickedConnect();
    ASSERT_TRUE(m_dialog->IsConnecting());
    m_dialog->OnConnectTick();
    m_dialog->OnConnectTick();
    EXPECT_EQ("设备连接中.", Title());

    EXPECT_FALSE(m_dialog->Close());
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    m_dialog->ProcessWindowEvent(cancel);
    wxKeyEvent esc(wxEVT_CHAR_HOOK);
    esc.m_keyCode = WXK_ESCAPE;
    m_dialog->ProcessWindowEvent(esc);
    EXPECT_EQ((std::vector<std::string>{"正在请求连接设备,请稍等", "正在请求连接设备,请稍等",
                                        "正在请求连接设备,请稍等"}),
              m_dialogs.Boxes());
    EXPECT_TRUE(m_dialog->IsShown());

    m_sources.Release();
    ASSERT_TRUE(WaitFor([this] { return Enabled(IDC_DISCONNECT); }));
    EXPECT_TRUE(m_dialog->Close());
    EXPECT_FALSE(m_dialog->IsShown());
}

// However the dialog ends, or a connect starts, a search under way stops both its sources.
TEST_F(DevScanDlgTest, EndingOrConnectingStopsTheSearch) {
    m_dialog->OnBnClickedStartScan();
    wxKeyEvent esc(wxEVT_CHAR_HOOK);
    esc.m_keyCode = WXK_ESCAPE;
    m_dialog->ProcessWindowEvent(esc);
    EXPECT_FALSE(m_dialog->IsShown());
    EXPECT_FALSE(m_dialog->IsSearching());
    EXPECT_EQ(
        (std::vector<std::string>{"adb.start", "finder.start", "finder.collect", "adb.collect"}),
        m_sources.Calls());

    m_dialog->Show();
    ListDevices();
    m_dialog->OnBnClickedStartScan();
    Select(2);
    m_sources.calls.clear();
    m_dialog->OnBnClickedConnect();
    EXPECT_FALSE(m_dialog->IsSearching());
    EXPECT_TRUE(Enabled(IDC_START_SCAN));
    ASSERT_TRUE(WaitFor([this] { return Enabled(IDC_DISCONNECT); }));
    std::vector<std::string> calls = m_sources.Calls();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "finder.collect"));
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "adb.collect"));
    EXPECT_EQ(4u, Rows().size()); // the stopped search did not refill the list
}

// A left click at a point of a window, through the display.
void ClickAt(wxWindow* window, wxPoint point) {
    wxUIActionSimulator sim;
    wxPoint screen = window->ClientToScreen(point);
    sim.MouseMove(screen.x, screen.y);
    sim.MouseClick();
}

void ClickButton(wxWindow* button) {
    wxSize size = button->GetClientSize();
    ClickAt(button, wxPoint(size.x / 2, size.y / 2));
}

// The dialog run modally as its openers run it, driven by clicks, keys and the close box.
TEST(DevScanDlgModalTest, EscAndTheCloseBoxEndItWheneverNoConnectRuns) {
    RecordingDialogs dialogs;
    auto escape = [] { wxUIActionSimulator().Char(WXK_ESCAPE); };
    using testing_support::ClickCloseBox;
    using testing_support::ModalScript;
    struct Way {
        const char* name;
        std::function<void(CDevScanDlg*)> close;
    };
    const Way ways[] = {
        {"Esc", [&](CDevScanDlg*) { escape(); }},
        {"close box", [](CDevScanDlg* d) { EXPECT_TRUE(ClickCloseBox(d)); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        FakeSources sources;
        CDevScanDlg dialog(nullptr, sources.Backend(), dialogs);
        ModalScript script;
        // Clicking "开始搜索" disables the button that held the focus.
        script.ThenFocused(&dialog, dialog.DeviceList())
            .Then(
                "start", [] { return true; },
                [&] { ClickButton(wxWindow::FindWindowById(IDC_START_SCAN, &dialog)); })
            .Then(
                "searching", [&] { return dialog.IsSearching(); }, [&] { way.close(&dialog); });
        script.Start(20000);
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        EXPECT_TRUE(script.Finished()) << script.StuckAt();
        EXPECT_FALSE(dialog.IsSearching());
        std::vector<std::string> calls = sources.Calls();
        EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "finder.collect"));
        EXPECT_TRUE(dialogs.Boxes().empty());
    }

    // While the connect worker runs both are refused with a message.
    FakeSources sources;
    sources.network = {{"192.0.2.7", "phone-a", ""}};
    sources.holdConnect = true;
    CDevScanDlg dialog(nullptr, sources.Backend(), dialogs);
    auto button = [&](int id) { return wxWindow::FindWindowById(id, &dialog); };
    const std::string wait = "正在请求连接设备,请稍等";
    ModalScript script;
    script.ThenFocused(&dialog, dialog.DeviceList())
        .Then(
            "start", [] { return true; }, [&] { ClickButton(button(IDC_START_SCAN)); })
        .Then(
            "stop", [&] { return button(IDC_STOP_SCAN)->IsEnabled(); },
            [&] { ClickButton(button(IDC_STOP_SCAN)); })
        .Then(
            "listed", [&] { return dialog.DeviceList()->GetItemCount() == 1; },
            [&] {
                wxRect row;
                dialog.DeviceList()->GetItemRect(0, row);
                ClickAt(dialog.DeviceList(), row.GetPosition() + wxPoint(10, row.height / 2));
            })
        .Then(
            "selected", [&] { return dialog.DeviceList()->GetSelectedItemCount() == 1; },
            [&] { ClickButton(button(IDC_CONNECT)); })
        .Then(
            "connecting", [&] { return dialog.IsConnecting(); }, escape)
        .Then(
            "Esc refused", [&] { return dialogs.Boxes().size() == 1; },
            [&] {
                EXPECT_TRUE(dialog.IsShown());
                EXPECT_TRUE(ClickCloseBox(&dialog));
            })
        .Then(
            "close box refused", [&] { return dialogs.Boxes().size() == 2; },
            [&] {
                EXPECT_TRUE(dialog.IsShown());
                sources.Release();
            })
        .Then(
            "connected", [&] { return button(IDC_DISCONNECT)->IsEnabled(); }, escape);
    script.Start(30000);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(script.Finished()) << script.StuckAt();
    EXPECT_EQ((std::vector<std::string>{wait, wait}), dialogs.Boxes());
    sources.Release(); // a worker still held must end before its sources go
    while (dialog.IsConnecting())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The sources of the device services: the program's adb driver and finder, and the channel client.
TEST(DevScanDlgBackendTest, DefaultBackendIsComplete) {
    DeviceServices services;
    DevScanBackend b = DeviceServicesBackend(services);
    EXPECT_TRUE(b.startAdbScan && b.collectAdb && b.startDiscovery && b.collectDiscovery &&
                b.forward && b.isPackageInstalled && b.install && b.startActivity && b.connect &&
                b.isConnected && b.disconnect && b.agentPackageFile && b.startWorker);
}

} // namespace
