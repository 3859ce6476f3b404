#pragma once

// One adb host connected to the stand-in device: the connect handshake without authentication,
// then any number of streams at once. A stream is either a shell command's answer or a relay to a
// local TCP port. Anything the device cannot read ends the connection, never the device.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "agent/core/adb_message.h"
#include "agent/core/adb_shell.h"

struct AdbDeviceOptions {
    std::string host = "127.0.0.1"; // the address the device listens on
    int port = 0;                   // 0 picks a free port
    AdbShellDevice shell;
    // The local port serving a device port for "tcp:N" streams; 0 when nothing serves it.
    std::function<int(int devicePort)> relayPort;
    // The Unix socket serving a device port, tried before relayPort; empty when none does.
    std::function<std::string(int devicePort)> relaySocket;
    // Asked before a relay to a device port opens; false refuses it (the port takes one stream
    // at a time, say). Each granted claim is released when its stream ends.
    std::function<bool(int devicePort)> claimRelay;
    std::function<void(int devicePort)> releaseRelay;
    // One line per refused service or dropped connection.
    std::function<void(const std::string& line)> log;
    std::string product = "quobin-standin"; // named in the connect banner
    uint32_t maxPayload = kAdbMaxPayload;
};

// Bounds of one connection: relay streams at once (each has a thread), and how long a new
// connection may take to send its handshake.
constexpr size_t kAdbMaxRelays = 32;
constexpr int kAdbHandshakeSeconds = 10;

class AdbConnection {
public:
    AdbConnection(int fd, const AdbDeviceOptions& options);
    ~AdbConnection();
    AdbConnection(const AdbConnection&) = delete;
    AdbConnection& operator=(const AdbConnection&) = delete;

    // Serves the host until it goes, sends something unreadable, or Close is called.
    void Serve();
    // From another thread: ends Serve soon.
    void Close();
    bool Done() const { return m_done.load(); }
    // True once the host's handshake came and until the connection ends.
    bool Connected() const { return m_handshaken.load() && !m_done.load(); }

private:
    struct Stream;
    bool ReadExactly(void* buffer, size_t length);
    bool Send(uint32_t command, uint32_t arg0, uint32_t arg1, const std::string& data = "");
    void Log(const std::string& line);

    void OnConnect(const AdbMessage& message);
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
    bool m_connected = false;
    uint32_t m_sendMax = kAdbMaxPayload;
    uint32_t m_nextId = 1;
    // Only the serving thread touches the map; pumps hold their own stream.
    std::map<uint32_t, std::shared_ptr<Stream>> m_streams;
};
