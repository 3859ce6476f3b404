#pragma once

// One adb host connected to the stand-in device: the connect handshake with adb's RSA
// authentication (as a phone asks it: a token to sign, checked against the keys this user's adb
// signs with), then any number of streams at once. A stream is either a shell command's answer
// or a relay to a local socket. Anything the device cannot read ends the connection, never the
// device.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "agent/core/adb_auth.h"
#include "agent/core/adb_message.h"
#include "agent/core/adb_shell.h"

// Bounds of one connection: relay streams at once (each has a thread), how long a new
// connection may take to authenticate, and how many signatures it may try.
constexpr size_t kAdbMaxRelays = 32;
constexpr int kAdbAuthSeconds = 10;
constexpr int kAdbMaxSignatures = 16;

struct AdbDeviceOptions {
    std::string host = "127.0.0.1"; // the address the device listens on
    int port = 0;                   // 0 picks a free port
    AdbShellDevice shell;
    // A host must sign a token with one of these keys before anything else; asked at each
    // handshake, since adb's server may make its key after the device started. Tests of the
    // streams alone switch the check off.
    bool requireAuthentication = true;
    std::function<std::vector<AdbPublicKey>()> trustedKeys = OwnUsersAdbKeys;
    // A connection that has not authenticated by then is closed.
    int authTimeoutMs = kAdbAuthSeconds * 1000;
    // The local port serving a device port for "tcp:N" streams; 0 when nothing serves it.
    std::function<int(int devicePort)> relayPort;
    // The Unix socket serving a device port for the given client, tried before relayPort;
    // empty when none does. A path handed out counts as a stream of that client until
    // releaseRelay is called for it.
    std::function<std::string(int devicePort, const std::string& client)> relaySocket;
    std::function<void(int devicePort, const std::string& client)> releaseRelay;
    // One line per refused service or dropped connection.
    std::function<void(const std::string& line)> log;
    std::string product = "quobin-standin"; // named in the connect banner
    uint32_t maxPayload = kAdbMaxPayload;
};

class AdbConnection {
public:
    // number names the connection's client where no key is asked.
    AdbConnection(int fd, const AdbDeviceOptions& options, uint64_t number = 0);
    ~AdbConnection();
    AdbConnection(const AdbConnection&) = delete;
    AdbConnection& operator=(const AdbConnection&) = delete;

    // Serves the host until it goes, sends something unreadable, or Close is called.
    void Serve();
    // From another thread: ends Serve soon.
    void Close();
    bool Done() const { return m_done.load(); }
    // True once the host has authenticated (or made its handshake, where none is asked) and
    // until the connection ends.
    bool Connected() const { return m_handshaken.load() && !m_done.load(); }
    // The client the connection's streams belong to: the fingerprint of the key the host
    // signed with, or the connection's own number where no key is asked.
    const std::string& Client() const { return m_client; }
    // True once the host has sent its handshake.
    bool Greeted() const { return m_greeted.load(); }
    // True once the host's key was refused: the connection waits for its time to run out.
    bool Refused() const { return m_refused.load(); }

private:
    struct Stream;
    bool ReadExactly(void* buffer, size_t length);
    bool Send(uint32_t command, uint32_t arg0, uint32_t arg1, const std::string& data = "");
    void Log(const std::string& line);

    void OnConnect(const AdbMessage& message);
    // False when the connection is to end.
    bool OnAuth(const AdbMessage& message);
    bool SendToken();
    void Accept();
    void OnOpen(const AdbMessage& message);
    void OnOkay(const AdbMessage& message);
    void OnWrite(const AdbMessage& message);
    void OnClose(const AdbMessage& message);

    std::shared_ptr<Stream> OpenShell(const std::string& command);
    std::shared_ptr<Stream> OpenRelay(const std::string& service);
    std::shared_ptr<Stream> Find(uint32_t localId, uint32_t remoteId);
    void Flush(Stream& stream); // stream's lock held
    void Pump(Stream* stream);
    void End(Stream& stream);
    void EndAll();

    int m_fd;
    const AdbDeviceOptions& m_options;
    std::mutex m_writeLock;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_handshaken{false};
    std::atomic<bool> m_refused{false};
    std::atomic<bool> m_greeted{false};
    bool m_connected = false;
    std::string m_token; // the token the host is to sign, while it authenticates
    int m_signatures = 0;
    uint32_t m_sendMax = kAdbMaxPayload;
    std::string m_client;
    uint32_t m_nextId = 1;
    // Only the serving thread touches the map; pumps hold their own stream.
    std::map<uint32_t, std::shared_ptr<Stream>> m_streams;
};
