#pragma once

// The plain mode's two TCP ports in front of the agent's channel. Each connection is relayed to
// a Unix socket of its client's own channel, so that the agent knows whose command it answers and
// whose the event stream is. A client is the account that owns the peer's socket when the peer is
// on this machine, else the peer's address. Connections are capped (each holds two descriptors
// and a thread), and one that sends nothing for a while is closed. One client takes at most a
// quarter of them, so that another's flood leaves room for the connections of an IDE (its event
// stream may still be on its way when the flood comes, and a broken link connects again).

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TcpFrontOptions {
    std::string host = "127.0.0.1"; // an address, "*", "localhost" or an interface's name
    int commandPort = 0;            // 0 picks a free port
    int eventPort = 0;
    // The Unix socket of the client's channel for the port, counting a stream of the client
    // open until close is called; empty refuses the connection.
    std::function<std::string(bool event, const std::string& client)> open;
    std::function<void(bool event, const std::string& client)> close;
    std::function<void(const std::string& line)> log;
    int firstByteMs = 10000; // a connection that sends nothing by then is closed
};

class TcpFront {
public:
    static constexpr size_t kMaxConnections = 64;
    static constexpr size_t kMaxClientConnections = 16;

    explicit TcpFront(TcpFrontOptions options);
    ~TcpFront();
    TcpFront(const TcpFront&) = delete;
    TcpFront& operator=(const TcpFront&) = delete;

    // Listens on both ports; false with a reason.
    bool Start(std::string* error);
    int CommandPort() const { return m_ports[0]; }
    int EventPort() const { return m_ports[1]; }
    // Closes the ports and every connection.
    void Stop();

private:
    struct Connection;
    void AcceptLoop();
    void Relay(Connection* connection);
    void ReapDone(); // m_lock held
    void Log(const std::string& line);

    TcpFrontOptions m_options;
    int m_listenFds[2] = {-1, -1};
    int m_ports[2] = {0, 0};
    std::thread m_acceptThread;
    std::mutex m_lock;
    bool m_stopping = false;
    bool m_saidFull = false;
    std::vector<std::string> m_saidClientFull; // clients refused since their last connection
    std::vector<std::unique_ptr<Connection>> m_connections;
};

// The client a TCP peer is: "user N" for a peer socket of this machine owned by account N
// (asked of the kernel's socket diagnostics), else "address A".
std::string TcpPeerClient(int fd);
