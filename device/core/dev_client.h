#pragma once

// The client of the device's command channel: a request socket for the commands the IDE sends,
// and a reply socket on which the device reports log lines and the script's end. The program's
// one is part of its DeviceServices.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/core/event_queue.h"
#include "device/core/worker_threads.h"
#include "protocol/dev_command.h"

// A connection of either socket that breaks and is not made again within this time is a lost
// device. The link is looked at this often.
constexpr std::chrono::milliseconds kLinkGrace{1000};
constexpr std::chrono::milliseconds kLinkCheckInterval{100};

// Receiver of device events. Log and OnScriptEnd arrive in order on the client's delivery
// thread (never on the socket's serving thread); OnDisconnect on the thread whose request failed,
// after the client's locks are released, or, for a link the client's watch found lost, on the
// delivery thread after the lines that came before.
class CDevCallBack {
public:
    virtual void Log(int line, const char* file, const char* text) = 0;
    virtual void OnScriptEnd() = 0;
    virtual void OnDisconnect() = 0;

protected:
    ~CDevCallBack() = default;
};

class CZMQGet;
class CZMQCallBack;

class DevClient {
public:
    DevClient();
    // Closes, then joins the event delivery thread.
    ~DevClient();

    // Connects the command socket to host:cmdPort, checks it, then connects the event socket to
    // host:eventPort. 1 when connected, else 0; a check that fails is no lost device (the
    // listener hears nothing). Blocks for up to the send time-out; call it from a worker thread.
    // While connected, a connection of either socket that breaks for longer than kLinkGrace
    // drops the link and tells the listener once, without waiting for a request.
    int Connect(const char* host, int cmdPort = DEV_CMD_PORT, int eventPort = DEV_EVENT_PORT);
    // Connect on a worker of this client, for the user-interface thread; done(result) is called
    // on that worker (post it on). 0 when the worker started, -1 when it could not.
    int StartConnect(const std::string& host, std::function<void(int connected)> done,
                     int cmdPort = DEV_CMD_PORT, int eventPort = DEV_EVENT_PORT);
    // Runs work on a worker of this client (the device search's connect steps); Close joins it.
    // False when it could not start or the client is closed.
    bool StartWorker(std::function<void()> work);
    // Cuts the link and every request or connect in flight short, joins the workers and refuses
    // new ones. The destructor closes; the owner may close earlier, while what the workers use
    // still lives.
    void Close();
    // Tears both sockets down; a request in flight fails at once and is not reported as a lost
    // device. Safe from the user-interface thread.
    void Disconnect();
    bool IsConnected() const { return m_connected.load() != 0; }

    void SetListener(CDevCallBack* listener);
    // Clears the listener if it is this one; true when it was.
    bool ClearListener(CDevCallBack* listener);

    // One exchange: the command byte then the payload. The reply as header (length word in host
    // order) and payload, or null. An exchange that fails while the link is up drops the
    // connection and calls the listener's OnDisconnect once, after the locks are released; one
    // cut short by Disconnect is not reported.
    std::unique_ptr<uint8_t[]> Request(int command, const uint8_t* payload, int length,
                                       int* replyLength = nullptr);
    // The same with the whole request (command byte first) already built.
    std::unique_ptr<uint8_t[]> RequestBuilt(std::vector<uint8_t>& request, int* replyLength);

    int CheckConnection();
    int CaptureScreen(const char* targetPath);
    int StopScript();
    int SendFile(int command, const char* text, const char* filePath);
    // New NUL-terminated copy of the reply's first field, or null; free with free().
    char* RequestText(int command, const char* text, const char* filePath);
    char* TestOcr(int x1, int y1, int x2, int y2, const char* colour, const char* dictPath,
                  double similarity);
    int TestFindStr(int x1, int y1, int x2, int y2, const char* text, const char* colour,
                    const char* dictPath, double similarity, int* x, int* y);

    // Called by the event socket's serving thread for each device message: queues it for the
    // listener and returns without waiting for the listener.
    void OnDeviceMessage(const uint8_t* message, int length, const CZMQGet* from);
    // Waits until every device message received so far has reached the listener. Never from
    // inside a listener call.
    void DrainEvents();

    DevClient(const DevClient&) = delete;
    DevClient& operator=(const DevClient&) = delete;

private:
    int FirstFieldInt(std::vector<uint8_t>& request);
    std::unique_ptr<uint8_t[]> SendPayload(int command, const char* text, const char* filePath,
                                           int* replyLength);
    void NotifyLost();
    void DropConnection();
    void DestroyEndpoints();
    void ShutDownSockets();
    void Deliver(const DeviceEvent& event);
    void StartWatch();
    void StopWatch();
    void WatchLink();
    // Drops the link when a socket's connection has been down past the grace.
    void CheckLink();

    std::atomic<int> m_connected{0};
    std::atomic<CDevCallBack*> m_listener{nullptr};
    // Order: connection lock, then request lock. The endpoint lock is a leaf guarding the two
    // pointers for the tear-down's shut-down, which must not wait for a request in flight.
    std::recursive_mutex m_connectionLock;
    std::recursive_mutex m_requestLock;
    std::mutex m_endpointLock;
    CZMQGet* m_command = nullptr;
    CZMQCallBack* m_event = nullptr;
    unsigned m_abortCount = 0;          // under m_endpointLock; bumped by every Disconnect
    bool m_closing = false;             // under m_endpointLock; set by the destructor
    std::thread::id m_connectingThread; // under m_connectionLock: its check fails quietly
    std::unique_ptr<EventQueue> m_events;
    // The link's watch: a thread that looks at both connections while the link is up.
    std::mutex m_watchLock;
    std::condition_variable m_watchChanged;
    bool m_watchQuit = false;            // under m_watchLock
    std::atomic<bool> m_quitting{false}; // lets a loss report waiting for room in the queue go
    std::thread m_watch;
    WorkerThreads m_workers; // declared last: joined first
};
