#pragma once

// One running program per user. The first start takes a lock file and listens on a local socket;
// a later start finds the lock taken, asks the first (over the socket) to raise its window and
// to open the files it was started with, and its caller then exits with status 0.
//
// Requests: "raise\n", or "open N\n" followed by N bytes, the files' paths each ended by a NUL
// byte. The answer is "ok\n".
//
// Both live in a per-user folder: $XDG_RUNTIME_DIR, else /tmp/quobin-<uid> (created 0700, must
// be ours).

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SingleInstance {
public:
    enum class Result {
        First,        // this is the only instance; it now listens for "raise"
        OtherRaised,  // another instance runs and was asked to raise its window: exit 0
        OtherRunning, // another instance holds the lock but did not answer: exit 0 as well
        Error,        // the check could not be made (folder unusable); carry on as First
    };

    // name: the lock's and socket's base name; folder: empty for the per-user folder.
    explicit SingleInstance(std::string name = "quobin", std::string folder = std::string());
    ~SingleInstance(); // Release()
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // files: what this start was asked to open, handed to the first instance when one runs.
    Result Acquire(const std::vector<std::string>& files = {});
    // Called on the listener thread for each request with the files it names (none for a plain
    // raise); the GUI marshals it to its own thread. A request that came before a callback was
    // set is delivered when it is set.
    using RaiseCallback = std::function<void(const std::vector<std::string>& files)>;
    void SetRaiseCallback(RaiseCallback callback);
    void SetRaiseCallback(std::function<void()> callback);
    // Stops listening and gives up the lock (before restarting the program).
    void Release();

    const std::string& Folder() const { return m_folder; }
    std::string LockPath() const;
    std::string SocketPath() const;

private:
    bool AskFirstToRaise(const std::vector<std::string>& files);
    void Listen();
    void Raise(const std::vector<std::string>& files);

    std::string m_name;
    std::string m_folder;
    int m_lockFd = -1;
    int m_listenFd = -1;
    int m_wakeFd[2] = {-1, -1};
    std::thread m_listener;
    std::mutex m_callbackLock;
    RaiseCallback m_callback;
    std::vector<std::vector<std::string>> m_pending; // requests before the callback was set
};

// The per-user folder for the lock and the socket ("" when none can be made).
std::string SingleInstanceFolder();
