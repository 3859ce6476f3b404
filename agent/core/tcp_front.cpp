#include "agent/core/tcp_front.h"

#include "agent/core/unix_socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "agent/core/unix_socket.h"

namespace {

constexpr size_t kRelayBuffer = 256 * 1024;

// The socket address to listen on for host; false when host names nothing this machine has.
bool ListenAddress(const std::string& host, int port, sockaddr_storage* address, socklen_t* size) {
    std::memset(address, 0, sizeof *address);
    auto* v4 = reinterpret_cast<sockaddr_in*>(address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(address);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(uint16_t(port));
    *size = sizeof(sockaddr_in);
    std::string name = host;
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (name == "*")
        return true;
    if (name == "localhost")
        name = "127.0.0.1";
    if (inet_pton(AF_INET, name.c_str(), &v4->sin_addr) == 1)
        return true;
    if (inet_pton(AF_INET6, name.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(uint16_t(port));
        *size = sizeof(sockaddr_in6);
        return true;
    }
    // An interface's name: its first IPv4 address.
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    bool found = false;
    for (ifaddrs* i = interfaces; i && !found; i = i->ifa_next) {
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && name == i->ifa_name) {
            v4->sin_addr = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
            found = true;
        }
    }
    freeifaddrs(interfaces);
    return found;
}

int Listen(const std::string& host, int port, int* boundPort, std::string* error) {
    sockaddr_storage address;
    socklen_t size;
    if (!ListenAddress(host, port, &address, &size)) {
        *error = "cannot listen on " + host + ": no such address or interface";
        return -1;
    }
    int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    if (fd >= 0)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(fd, 64) != 0) {
        *error =
            "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    *boundPort =
        ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return fd;
}

// The owner of the socket with exactly these ends, asked of the kernel's socket diagnostics;
// false when it is not a socket of this machine's.
bool SocketOwner(const sockaddr_storage& source, const sockaddr_storage& destination, uid_t* uid) {
    int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return false;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST;
    query.request.sdiag_family = uint8_t(source.ss_family);
    query.request.sdiag_protocol = IPPROTO_TCP;
    query.request.idiag_states = ~0u;
    query.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    query.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (source.ss_family == AF_INET) {
        const auto& from = reinterpret_cast<const sockaddr_in&>(source);
        const auto& to = reinterpret_cast<const sockaddr_in&>(destination);
        query.request.id.idiag_sport = from.sin_port;
        query.request.id.idiag_dport = to.sin_port;
        std::memcpy(query.request.id.idiag_src, &from.sin_addr, 4);
        std::memcpy(query.request.id.idiag_dst, &to.sin_addr, 4);
    } else {
        const auto& from = reinterpret_cast<const sockaddr_in6&>(source);
        const auto& to = reinterpret_cast<const sockaddr_in6&>(destination);
        query.request.id.idiag_sport = from.sin6_port;
        query.request.id.idiag_dport = to.sin6_port;
        std::memcpy(query.request.id.idiag_src, &from.sin6_addr, 16);
        std::memcpy(query.request.id.idiag_dst, &to.sin6_addr, 16);
    }
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    timeval limit{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    bool found = false;
    if (sendto(fd, &query, sizeof query, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
        ssize_t(sizeof query)) {
        alignas(nlmsghdr) char reply[8192];
        ssize_t n = recv(fd, reply, sizeof reply, 0);
        auto* message = reinterpret_cast<nlmsghdr*>(reply);
        if (n > 0 && NLMSG_OK(message, size_t(n)) && message->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
            message->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
            *uid = static_cast<inet_diag_msg*>(NLMSG_DATA(message))->idiag_uid;
            found = true;
        }
    }
    close(fd);
    return found;
}

// Bytes read from one side and not yet written to the other.
struct Direction {
    int from;
    int to;
    std::string buffer = std::string(kRelayBuffer, '\0');
    size_t start = 0, end = 0;
    bool ended = false; // from has ended and everything read was written
};

// One step of a direction after poll; false when the relay is over.
bool Step(Direction& d, short fromEvents, short toEvents) {
    if (d.start < d.end && (toEvents & (POLLOUT | POLLERR | POLLHUP))) {
        ssize_t n =
            send(d.to, d.buffer.data() + d.start, d.end - d.start, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (n > 0)
            d.start += size_t(n);
        if (d.start == d.end)
            d.start = d.end = 0;
    }
    if (d.end == 0 && !d.ended && (fromEvents & (POLLIN | POLLERR | POLLHUP))) {
        ssize_t n = recv(d.from, d.buffer.data(), d.buffer.size(), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            d.ended = true;
        else if (n > 0)
            d.end = size_t(n);
    }
    return !d.ended || d.start < d.end;
}

} // namespace

std::string TcpPeerClient(int fd) {
    sockaddr_storage peer{}, local{};
    socklen_t size = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return "address ?";
    size = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size);
    char text[INET6_ADDRSTRLEN] = "?";
    const void* raw =
        peer.ss_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6&>(peer).sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<sockaddr_in&>(peer).sin_addr);
    inet_ntop(peer.ss_family, raw, text, sizeof text);
    // The peer's socket is the one that goes from our peer to us.
    uid_t uid = 0;
    if (SocketOwner(peer, local, &uid))
        return "user " + std::to_string(uid);
    return std::string("address ") + text;
}

struct TcpFront::Connection {
    int fd = -1;
    bool event = false;
    std::string client;
    std::chrono::steady_clock::time_point since;
    std::thread thread;
    bool done = false; // m_lock
};

TcpFront::TcpFront(TcpFrontOptions options) : m_options(std::move(options)) {}

TcpFront::~TcpFront() {
    Stop();
}

bool TcpFront::Start(std::string* error) {
    int ports[2] = {m_options.commandPort, m_options.eventPort};
    for (int i = 0; i < 2; ++i) {
        m_listenFds[i] = Listen(m_options.host, ports[i], &m_ports[i], error);
        if (m_listenFds[i] < 0) {
            Stop();
            return false;
        }
    }
    m_acceptThread = std::thread(&TcpFront::AcceptLoop, this);
    return true;
}

void TcpFront::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping)
            return;
        m_stopping = true;
        for (int fd : m_listenFds)
            if (fd >= 0)
                shutdown(fd, SHUT_RDWR);
        for (auto& c : m_connections)
            shutdown(c->fd, SHUT_RDWR);
    }
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    for (auto& c : m_connections)
        if (c->thread.joinable())
            c->thread.join();
    m_connections.clear();
    for (int& fd : m_listenFds) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

void TcpFront::Log(const std::string& line) {
    if (m_options.log)
        m_options.log(line);
}

void TcpFront::ReapDone() {
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            close((*it)->fd);
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
}

void TcpFront::AcceptLoop() {
    for (;;) {
        pollfd listening[2] = {{m_listenFds[0], POLLIN, 0}, {m_listenFds[1], POLLIN, 0}};
        int ready = poll(listening, 2, 1000);
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_stopping)
            return;
        ReapDone();
        if (ready <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (!(listening[i].revents & POLLIN))
                continue;
            int fd = accept4(m_listenFds[i], nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE) {
                    guard.unlock();
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    guard.lock();
                }
                continue;
            }
            if (m_connections.size() >= kMaxConnections) {
                // Once per run of refusals: a flood does not flood the log.
                if (!m_saidFull)
                    Log("channel: too many connections (" + std::to_string(kMaxConnections) +
                        "), new ones refused");
                m_saidFull = true;
                close(fd);
                continue;
            }
            // Asked of the kernel without the lock: the relays' ends wait for it.
            guard.unlock();
            std::string client = TcpPeerClient(fd);
            guard.lock();
            if (m_stopping) {
                close(fd);
                return;
            }
            size_t held = size_t(std::count_if(
                m_connections.begin(), m_connections.end(),
                [&](const auto& c) { return !c->done && c->client == client; }));
            auto said = std::find(m_saidClientFull.begin(), m_saidClientFull.end(), client);
            if (held >= kMaxClientConnections) {
                // Once per client and run of refusals, for a bounded number of clients.
                if (said == m_saidClientFull.end() && m_saidClientFull.size() < kMaxConnections) {
                    Log("channel: too many connections of " + client + " (" +
                        std::to_string(kMaxClientConnections) + "), new ones refused");
                    m_saidClientFull.push_back(client);
                }
                close(fd);
                continue;
            }
            if (said != m_saidClientFull.end())
                m_saidClientFull.erase(said);
            m_saidFull = false;
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto connection = std::make_unique<Connection>();
            connection->fd = fd;
            connection->event = i == 1;
            connection->client = client;
            connection->since = std::chrono::steady_clock::now();
            Connection* c = connection.get();
            m_connections.push_back(std::move(connection));
            c->thread = std::thread(&TcpFront::Relay, this, c);
        }
    }
}

void TcpFront::Relay(Connection* c) {
    auto finish = [this, c] {
        std::lock_guard<std::mutex> guard(m_lock);
        shutdown(c->fd, SHUT_RDWR);
        c->done = true;
    };
    // The agent's side is reached only once the peer has said something: an idle connection
    // costs one descriptor, and not for long.
    pollfd first{c->fd, POLLIN, 0};
    int ready;
    while ((ready = poll(&first, 1, m_options.firstByteMs)) < 0 && errno == EINTR) {
    }
    char probe;
    if (ready <= 0 || recv(c->fd, &probe, 1, MSG_PEEK) <= 0)
        return finish();
    std::string path = m_options.open ? m_options.open(c->event, c->client) : "";
    int agent = path.empty() ? -1 : ConnectUnixSocket(path);
    if (agent < 0) {
        if (!path.empty() && m_options.close)
            m_options.close(c->event, c->client);
        Log("channel: a connection of " + c->client + " refused: no room for another client");
        return finish();
    }
    Direction up{c->fd, agent}, down{agent, c->fd};
    for (;;) {
        pollfd fds[2] = {{c->fd, 0, 0}, {agent, 0, 0}};
        if (up.end == 0 && !up.ended)
            fds[0].events |= POLLIN;
        if (down.start < down.end)
            fds[0].events |= POLLOUT;
        if (down.end == 0 && !down.ended)
            fds[1].events |= POLLIN;
        if (up.start < up.end)
            fds[1].events |= POLLOUT;
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (!Step(up, fds[0].revents, fds[1].revents) ||
            !Step(down, fds[1].revents, fds[0].revents))
            break;
    }
    close(agent);
    if (m_options.close)
        m_options.close(c->event, c->client);
    finish();
}
