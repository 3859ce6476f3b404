#include "device/dev_scan_dlg.h"

#include <chrono>
#include <cstdio>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "base/app_paths.h"
#include "device/core/device_services.h"
#include "device/core/local_port.h"
#include "platform/ui_helpers.h"
#include "platform/window_message.h"

namespace {

const char kTitle[] = "设备搜索";
const char kConnectingTitle[] = "设备连接中";
const char kSelectFirst[] = "请先选中一个设备";
const char kUsbFailed[] = "连接设备失败，请检查usb线连接是否正常";
const char kPortInUse[] = "连接设备失败，本机端口%d已被其他程序占用，请关闭占用该端口的程序后重试";
const char kNetworkFailed[] = "连接设备失败，请检查网络是否正常和防火墙是否关闭并重试";
const char kPleaseWait[] = "正在请求连接设备,请稍等";

constexpr int kSearchPeriodMs = 300;
constexpr int kConnectPeriodMs = 500;
constexpr long long kSearchCycleMs = 7000;
constexpr int kMaxDots = 5;

wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}

} // namespace

struct CDevScanDlg::ConnectJob {
    std::string ip;
    std::string serial;
    DevScanBackend backend;
    std::shared_ptr<MessageTarget> target;
    std::shared_ptr<std::atomic<bool>> running;
    CDevScanDlg* dialog; // only ever touched through the target, on the user-interface thread
};

DevScanBackend DeviceServicesBackend(DeviceServices& services) {
    AdbMgr* adb = &services.Adb();
    DevFinder* finder = &services.Finder();
    DevClient* client = &services.Client();
    DevScanBackend b;
    b.startAdbScan = [adb] { adb->StartScan(); };
    b.collectAdb = [adb] { return adb->StopScanAndCollect(); };
    b.startDiscovery = [finder] { finder->Start(); };
    b.collectDiscovery = [finder](std::vector<DevInfo>* list) { finder->StopAndCollect(list); };
    b.forward = [adb](const std::string& serial, int local, int remote) {
        return adb->Forward(serial, local, remote);
    };
    b.localPortInUse = LocalTcpPortInUse;
    b.isPackageInstalled = [adb](const std::string& serial, const std::string& package) {
        return adb->IsPackageInstalled(serial, package);
    };
    b.install = [adb](const std::string& serial, const std::string& file) {
        return adb->Install(serial, file);
    };
    b.startActivity = [adb](const std::string& serial, const std::string& component) {
        adb->StartActivity(serial, component);
    };
    b.connect = [client](const std::string& host) {
        return client->Connect(host.c_str()) != 0 && client->IsConnected() ? 1 : 0;
    };
    b.isConnected = [client] { return client->IsConnected(); };
    b.disconnect = [&services] { services.DisconnectDevice(); };
    b.agentPackageFile = [] { return GetScriptApkFile(); };
    b.startWorker = [client](std::function<void()> work) {
        return client->StartWorker(std::move(work));
    };
    return b;
}

CDevScanDlg::CDevScanDlg(wxWindow* parent, DevScanBackend backend, IDialogs& dialogs)
    : wxDialog(parent, wxID_ANY, U8(kTitle), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_backend(std::move(backend)), m_dialogs(dialogs), m_searchTimer(this, kSearchTimerId),
      m_connectTimer(this, kConnectTimerId) {
    m_target = MessageTarget::Create(this);
    BuildControls();
    SetDialogIcons(this);
    Bind(wxEVT_TIMER, &CDevScanDlg::OnTimer, this);
    Bind(wxEVT_CLOSE_WINDOW, &CDevScanDlg::OnClose, this);
    Bind(wxEVT_BUTTON, &CDevScanDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CHAR_HOOK, &CDevScanDlg::OnCharHook, this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedStartScan(); }, IDC_START_SCAN);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedStopScan(); }, IDC_STOP_SCAN);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedConnect(); }, IDC_CONNECT);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDisconnect(); }, IDC_DISCONNECT);
    m_disconnectButton->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent&) { FollowLink(); });
}

void CDevScanDlg::FollowLink() {
    if (m_disconnectButton->IsEnabled() && !IsConnecting() && !m_backend.isConnected()) {
        m_connectButton->Enable();
        EnableKeepingFocus(m_disconnectButton, false);
    }
}

CDevScanDlg::~CDevScanDlg() {
    m_target->SetClosing(true);
    m_connectTimer.Stop();
    if (m_searchTimer.IsRunning()) {
        StopSearchSources();
    }
}

void CDevScanDlg::BuildControls() {
    m_list = new wxListCtrl(this, IDC_DEVICE_LIST, wxDefaultPosition, wxSize(480, 260),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    const int width = m_list->GetClientSize().GetWidth();
    m_list->AppendColumn(U8("设备名称"), wxLIST_FORMAT_LEFT, width / 3);
    m_list->AppendColumn(U8("设备ip"), wxLIST_FORMAT_CENTRE, width * 2 / 3);

    m_startButton = new wxButton(this, IDC_START_SCAN, U8("开始搜索"));
    m_stopButton = new wxButton(this, IDC_STOP_SCAN, U8("停止搜索"));
    m_connectButton = new wxButton(this, IDC_CONNECT, U8("连接设备"));
    m_disconnectButton = new wxButton(this, IDC_DISCONNECT, U8("断开连接"));
    m_stopButton->Disable();
    m_connectButton->Disable();
    m_disconnectButton->Disable();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* button : {m_startButton, m_stopButton, m_connectButton, m_disconnectButton}) {
        buttons->Add(button, 0, wxRIGHT, 8);
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_list, 1, wxEXPAND | wxALL, 8);
    top->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    top->Add(new wxStaticText(this, IDC_WIFI_HINT,
                              U8("WIFI连接: 确保设备IP和电脑端IP在同一个局域网段内")),
             0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    top->Add(new wxStaticText(this, IDC_ADB_HINT,
                              U8("ADB连接: 确保设备和PC端用USB线连接且开启调试模式")),
             0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(top);
}

long long CDevScanDlg::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CDevScanDlg::AdvanceTitle(const wxString& base) {
    SetTitle(base + wxString('.', static_cast<size_t>(m_dots)));
    if (++m_dots > kMaxDots) {
        m_dots = 0;
    }
}

bool CDevScanDlg::IsConnecting() const {
    return m_workerRunning && m_workerRunning->load();
}

void CDevScanDlg::OnBnClickedStartScan() {
    m_stopButton->Enable();
    EnableKeepingFocus(m_startButton, false);
    m_dots = 0;
    m_searchStartMs = NowMs();
    m_searchTimer.Start(kSearchPeriodMs);
    m_backend.startAdbScan();
    m_backend.startDiscovery();
}

void CDevScanDlg::OnSearchTick() {
    AdvanceTitle(U8(kTitle));
    if (NowMs() - m_searchStartMs > kSearchCycleMs) {
        if (CollectResults(0) == 0) {
            m_backend.startAdbScan();
            m_backend.startDiscovery();
        }
        m_searchStartMs = NowMs();
    }
}

void CDevScanDlg::OnConnectTick() {
    AdvanceTitle(U8(kConnectingTitle));
}

void CDevScanDlg::OnTimer(wxTimerEvent& event) {
    if (event.GetId() == kSearchTimerId) {
        OnSearchTick();
    } else if (event.GetId() == kConnectTimerId) {
        OnConnectTick();
    }
}

int CDevScanDlg::CollectResults(int force) {
    std::vector<DevInfo> devices;
    m_backend.collectDiscovery(&devices);
    for (const auto& entry : m_backend.collectAdb()) {
        devices.push_back(DevInfo{"127.0.0.1", entry.second, entry.first});
    }
    if (!devices.empty() || force) {
        m_searchTimer.Stop();
        SetTitle(U8(kTitle));
        m_startButton->Enable();
        EnableKeepingFocus(m_stopButton, false);
        if (!devices.empty()) {
            FillDeviceList(devices);
        }
    }
    return static_cast<int>(devices.size());
}

void CDevScanDlg::OnBnClickedStopScan() {
    CollectResults(1);
}

void CDevScanDlg::FillDeviceList(const std::vector<DevInfo>& devices) {
    m_list->DeleteAllItems();
    m_rows.clear();
    if (!m_filledOnce && !devices.empty()) {
        m_filledOnce = true;
        m_connectButton->Enable();
    }
    // Each device goes in at the top, so the rows show the list in reverse.
    for (const DevInfo& device : devices) {
        long row = m_list->InsertItem(0, wxString::FromUTF8(device.name));
        m_list->SetItem(row, 1, wxString::FromUTF8(device.ip));
        m_rows.insert(m_rows.begin(), device);
    }
}

void CDevScanDlg::StopSearchSources() {
    m_searchTimer.Stop();
    std::vector<DevInfo> discarded;
    m_backend.collectDiscovery(&discarded);
    m_backend.collectAdb();
}

void CDevScanDlg::OnBnClickedConnect() {
    long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) {
        m_dialogs.MessageBox(kSelectFirst, wxOK | wxICON_INFORMATION, this);
        return;
    }
    auto job = std::make_shared<ConnectJob>(
        ConnectJob{m_list->GetItemText(row, 1).ToStdString(wxConvUTF8),
                   m_rows[static_cast<size_t>(row)].serial, m_backend, m_target,
                   std::make_shared<std::atomic<bool>>(true), this});
    std::shared_ptr<std::atomic<bool>> running = job->running;
    if (!m_backend.startWorker([job] { ConnectWorker(*job); }))
        return;
    m_workerRunning = running;
    // A search under way ends here: its timer would fight over the title and refill the list.
    if (m_searchTimer.IsRunning()) {
        StopSearchSources();
        m_startButton->Enable();
        EnableKeepingFocus(m_stopButton, false);
    }
    EnableKeepingFocus(m_connectButton, false);
    m_dots = 0;
    m_connectTimer.Start(kConnectPeriodMs);
}

void CDevScanDlg::ConnectWorker(ConnectJob& job) {
    // The connect counts as running until the dialog has taken its result, so that nothing
    // reads the dialog's state between the worker's end and the result's arrival.
    auto report = [&job](int connected, ConnectFailure failure, int port) {
        CDevScanDlg* dialog = job.dialog;
        std::shared_ptr<std::atomic<bool>> running = job.running;
        if (!PostToWindow(job.target, [dialog, running, connected, failure, port] {
                running->store(false);
                dialog->OnConnectResult(connected, failure, port);
            }))
            running->store(false); // the dialog is closing: nobody takes the result
    };
    const DevScanBackend& b = job.backend;
    if (!job.serial.empty()) {
        for (int port : {DEV_CMD_PORT, DEV_EVENT_PORT}) {
            if (b.forward(job.serial, port, port))
                continue;
            // adb cannot listen on a port another program holds; the cable is not to blame.
            if (b.localPortInUse && b.localPortInUse(port))
                report(0, ConnectFailure::kPortInUse, port);
            else
                report(0, ConnectFailure::kAdb, 0);
            return;
        }
        if (b.isPackageInstalled(job.serial, kAgentPackage) == 0) {
            b.install(job.serial, b.agentPackageFile());
        }
        b.startActivity(job.serial, kAgentActivity);
    }
    report(b.connect(job.ip) ? 1 : 0, ConnectFailure::kNetwork, 0);
}

void CDevScanDlg::OnConnectResult(int connected, ConnectFailure failure, int port) {
    m_connectButton->Enable(connected == 0);
    EnableKeepingFocus(m_disconnectButton, connected == 1);
    m_connectTimer.Stop();
    SetTitle(U8(kTitle));
    if (connected != 0)
        return;
    std::string text = kNetworkFailed;
    if (failure == ConnectFailure::kAdb) {
        text = kUsbFailed;
    } else if (failure == ConnectFailure::kPortInUse) {
        char line[sizeof kPortInUse + 16];
        std::snprintf(line, sizeof line, kPortInUse, port);
        text = line;
    }
    m_dialogs.MessageBox(text, wxOK | wxICON_INFORMATION, this);
}

void CDevScanDlg::OnBnClickedDisconnect() {
    // A link that is gone already needs no disconnect, but the buttons still follow.
    if (m_backend.isConnected()) {
        m_backend.disconnect();
    }
    m_connectButton->Enable();
    EnableKeepingFocus(m_disconnectButton, false);
}

bool CDevScanDlg::RequestEnd() {
    if (IsConnecting()) {
        m_dialogs.MessageBox(kPleaseWait, wxOK | wxICON_INFORMATION, this);
        return false;
    }
    StopAndDismiss();
    return true;
}

void CDevScanDlg::StopAndDismiss() {
    StopSearchSources();
    m_connectTimer.Stop();
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    } else {
        Hide();
    }
}

void CDevScanDlg::OnClose(wxCloseEvent& event) {
    if (!event.CanVeto()) {
        // The program is going: the worker holds copies of all it needs and reports through a
        // target that closes with this window.
        StopAndDismiss();
        return;
    }
    if (!RequestEnd()) {
        event.Veto();
    }
}

void CDevScanDlg::OnCancel(wxCommandEvent&) {
    RequestEnd();
}

void CDevScanDlg::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        RequestEnd();
        return;
    }
    event.Skip();
}
