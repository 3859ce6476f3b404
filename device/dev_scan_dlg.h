#pragma once

// The device search dialog: a timed search over the adb scan and the network discovery, the list
// of what was found, and the connect worker that prepares an adb device and connects the command
// channel. The openers run it modally.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "device/core/dev_finder.h"
#include "platform/dialogs.h"

#include "platform/command_ids.h"

class DeviceServices;
class wxButton;
class wxListCtrl;
class wxKeyEvent;
class MessageTarget;

// Control ids and the dialog's private message.
inline const int IDC_DEVICE_LIST = ReserveWxIds(1);
inline const int IDC_WIFI_HINT = ReserveWxIds(1);
inline const int IDC_ADB_HINT = ReserveWxIds(1);
inline const int IDC_START_SCAN = ReserveWxIds(1);
inline const int IDC_CONNECT = ReserveWxIds(1);
inline const int IDC_DISCONNECT = ReserveWxIds(1);
inline const int IDC_STOP_SCAN = ReserveWxIds(1);
constexpr int UM_CONNECT_RESULT = 0x500;
constexpr int kSearchTimerId = 256;
constexpr int kConnectTimerId = 257;

// What the dialog drives: its opener hands in the program's device services
// (DeviceServicesBackend); tests hand in their own.
struct DevScanBackend {
    std::function<void()> startAdbScan;
    std::function<std::map<std::string, std::string>()> collectAdb; // clears the scanning flag
    std::function<void()> startDiscovery;
    std::function<void(std::vector<DevInfo>*)> collectDiscovery; // stops the discovery
    std::function<int(const std::string& serial, int local, int remote)> forward;
    // True when another program holds this machine's port (a forward to it then fails).
    std::function<bool(int port)> localPortInUse;
    std::function<int(const std::string& serial, const std::string& package)> isPackageInstalled;
    std::function<int(const std::string& serial, const std::string& file)> install;
    std::function<void(const std::string& serial, const std::string& component)> startActivity;
    std::function<int(const std::string& host)> connect; // 1 when the channel is connected
    std::function<bool()> isConnected;
    std::function<void()> disconnect;
    std::function<std::string()> agentPackageFile;
    // Runs the connect worker on a thread its owner joins; false when it could not start.
    std::function<bool(std::function<void()> work)> startWorker;
};
// The adb driver, finder and channel client of these services; the connect worker is one of the
// client's, so the services' destructor joins it.
DevScanBackend DeviceServicesBackend(DeviceServices& services);

class CDevScanDlg : public wxDialog {
public:
    CDevScanDlg(wxWindow* parent, DevScanBackend backend, IDialogs& dialogs);
    ~CDevScanDlg() override;

    void OnBnClickedStartScan();
    void OnBnClickedStopScan();
    void OnBnClickedConnect();
    void OnBnClickedDisconnect();
    // The number of devices found; ends the search when any were found or force is set.
    int CollectResults(int force);
    void FillDeviceList(const std::vector<DevInfo>& devices);
    // Why a connect failed: the network road, an adb step, or a port of this machine held by
    // another program.
    enum class ConnectFailure { kNetwork, kAdb, kPortInUse };
    // UM_CONNECT_RESULT: connected 1 or 0; why it failed, and the port held when that is why.
    void OnConnectResult(int connected, ConnectFailure failure = ConnectFailure::kNetwork,
                         int port = 0);
    // The timers' work, also reachable by tests without waiting.
    void OnSearchTick();
    void OnConnectTick();

    bool IsConnecting() const;
    bool IsSearching() const { return m_searchTimer.IsRunning(); }
    wxListCtrl* DeviceList() const { return m_list; }

    // The search's start time can be moved back by tests to end a cycle.
    void SetSearchStartMs(long long ms) { m_searchStartMs = ms; }

    // The connect worker, on its own thread, with copies of the device's address and serial.
    struct ConnectJob;
    static void ConnectWorker(ConnectJob& job);

private:
    void BuildControls();
    void OnTimer(wxTimerEvent& event);
    // The link went (a lost device, or another window's disconnect): connecting is offered again.
    void FollowLink();
    void OnClose(wxCloseEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // Every way of ending the dialog comes here: refused while connecting, else both search
    // sources are stopped before the dialog goes.
    bool RequestEnd();
    // Stops the search and the connect timer, and ends or hides the dialog.
    void StopAndDismiss();
    void StopSearchSources();
    void AdvanceTitle(const wxString& base);
    static long long NowMs();

    DevScanBackend m_backend;
    IDialogs& m_dialogs;
    std::shared_ptr<MessageTarget> m_target;
    wxListCtrl* m_list = nullptr;
    wxButton* m_startButton = nullptr;
    wxButton* m_stopButton = nullptr;
    wxButton* m_connectButton = nullptr;
    wxButton* m_disconnectButton = nullptr;
    wxTimer m_searchTimer;
    wxTimer m_connectTimer;
    long long m_searchStartMs = 0;
    int m_dots = 0;
    bool m_filledOnce = false;
    std::vector<DevInfo> m_rows; // in row order
    std::shared_ptr<std::atomic<bool>> m_workerRunning;
};
