#include "protocol/discovery.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <atomic>
#include <map>

struct SsdpContext {
    std::vector<int> sockets; // the open receive sockets
    std::mutex engineLock;    // guards the socket list
    std::vector<SsdpInterface> interfaces;
    std::thread thread;
    std::atomic<int> state{2}; // 1 running, 2 stopped
    std::string st = kSsdpSearchTarget;
    std::string data = "1";
    SsdpConfig* config = nullptr;
    int wakeRead = -1; // written by SsdpStop so the engine leaves its wait at once
    int wakeWrite = -1;
};

namespace {

constexpr int kWaitMs = 500;
constexpr int64_t kSearchPeriodMs = 2500;

bool Traced(const SsdpContext* ctx) {
    return ctx->config->debug != 0;
}

std::string AddressText(uint32_t addr) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = addr;
    if (inet_ntop(AF_INET, &in, text, sizeof text) == nullptr) {
        SsdpLog("inet_ntop failed, errno = %s (%d)", strerror(errno), errno);
        return std::string();
    }
    return text;
}

bool SameTable(const std::vector<SsdpInterface>& a, const std::vector<SsdpInterface>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(SsdpInterface)) == 0);
}

// A receive error that says nothing about the socket itself (an ICMP answer to an earlier send,
// a signal, nothing to read) leaves it open.
bool IsTransientReceiveError(int error) {
    switch (error) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINTR:
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENOBUFS:
    case ENOMEM:
        return true;
    default:
        return false;
    }
}

int SsdpCloseSocket(SsdpContext* ctx, int fd) {
    if (fd <= 0) {
        SsdpLog("ssdp socket is %d, ignore socket_close request.", fd);
        return 0;
    }
    if (close(fd) != 0) {
        SsdpLog("close socket %d failed, errno = %s (%d)", fd, strerror(errno), errno);
        return -1;
    }
    SsdpLog("close ssdp socket %d", fd);
    return 0;
}

int SsdpCloseAllSockets(SsdpContext* ctx) {
    if (ctx == nullptr) {
        SsdpLog("ssdp should not be NULL");
        return -1;
    }
    std::lock_guard<std::mutex> guard(ctx->engineLock);
    for (int fd : ctx->sockets) {
        SsdpCloseSocket(ctx, fd);
    }
    ctx->sockets.clear();
    return 0;
}

int SsdpCreateSocket(SsdpContext* ctx, const SsdpInterface& entry) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SsdpLog("create socket failed, errno = %s (%d)", strerror(errno), errno);
        return -1;
    }
    auto fail = [&](const char* format) {
        int error = errno;
        SsdpLog(format, strerror(error), error);
        close(fd);
        return -1;
    };
    int one = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        return fail("setsockopt SO_REUSEADDR failed, errno = %s (%d)");
    }
    // Only the groups this socket joined, on its own interface: no copies from the others.
    int zero = 0;
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero);
    // Linux delivers no multicast to a socket bound to the interface's own address.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(ctx->config->port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        return fail("bind failed, errno = %s (%d)");
    }
    ip_mreq join{};
    inet_pton(AF_INET, kSsdpGroup, &join.imr_multiaddr);
    join.imr_interface.s_addr = entry.addr;
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) {
        return fail("setsockopt IP_ADD_MEMBERSHIP failed: %s (%d)");
    }
    SsdpLog("create ssdp socket %d", fd);
    std::lock_guard<std::mutex> guard(ctx->engineLock);
    ctx->sockets.push_back(fd);
    return 0;
}

int SsdpOnInterfacesChanged(SsdpContext* ctx) {
    SsdpLog("network Interface List (%d):", static_cast<int>(ctx->interfaces.size()));
    int index = 1;
    for (const SsdpInterface& entry : ctx->interfaces) {
        SsdpLog("%d. %-6s: %s", index++, entry.name, entry.ip);
    }
    SsdpLog("%s", ctx->interfaces.empty() ? "Empty" : "");
    if (ctx->config->port != 0) {
        SsdpCloseAllSockets(ctx);
        int created = 0;
        for (const SsdpInterface& entry : ctx->interfaces) {
            if (SsdpCreateSocket(ctx, entry) == 0) {
                ++created;
            }
        }
        if (created > 0) {
            return 0;
        }
    }
    SsdpLog("ssdp create socket failed");
    return -1;
}

int SsdpUpdateInterfaces(SsdpContext* ctx) {
    if (ctx == nullptr) {
        SsdpLog("ssdpctx should not be NULL");
        return -1;
    }
    std::vector<SsdpInterface> previous = std::move(ctx->interfaces);
    ctx->interfaces.clear();
    int result = SsdpReadInterfaces(&ctx->interfaces);
    if (!SameTable(previous, ctx->interfaces)) {
        SsdpOnInterfacesChanged(ctx);
    }
    return result;
}

int SsdpSendResponse(SsdpContext* ctx, const sockaddr_in& sender, int fd) {
    const SsdpInterface* entry = SsdpFindInterface(ctx->interfaces, sender.sin_addr.s_addr);
    if (entry == nullptr) {
        if (ctx->interfaces.empty()) {
            SsdpLog("Network Interface is empty, no destination to send %s", "RESPONSE");
        } else if (Traced(ctx)) {
            SsdpLog("RECV <- %-8s   Interface is not found        %s", "M-SEARCH",
                    AddressText(sender.sin_addr.s_addr).c_str());
        }
        return -1;
    }
    std::string answer = SsdpFormatResponse(ctx->st, entry->ip, ctx->data);
    sockaddr_in to = sender;
    to.sin_port = htons(static_cast<uint16_t>(ctx->config->port));
    std::string senderText = AddressText(sender.sin_addr.s_addr);
    if (sendto(fd, answer.data(), answer.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
               sizeof to) < 0) {
        SsdpLog("send RESPONSE to %s failed, errno = %s (%d)", senderText.c_str(), strerror(errno),
                errno);
        return -1;
    }
    if (Traced(ctx)) {
        SsdpLog("SEND => %-8s   %s => %s", "RESPONSE", entry->ip, senderText.c_str());
    }
    return 0;
}

int SsdpSendMulticast(const std::string& text, int port, const SsdpInterface& entry) {
    if (text.empty()) {
        SsdpLog("data length should not be empty");
        return -1;
    }
    if (entry.name[0] == '\0') {
        SsdpLog("interface.name should not be empty");
        return -1;
    }
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SsdpLog("create socket failed, errno = %s (%d)", strerror(errno), errno);
        return -1;
    }
    int result = -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = entry.addr;
    unsigned char loop = 0;
    in_addr outgoing{};
    outgoing.s_addr = entry.addr;
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, kSsdpGroup, &group.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        SsdpLog("bind send failed, errno = %s (%d) %s", strerror(errno), errno, entry.ip);
    } else if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0) {
        SsdpLog("setsockopt IP_MULTICAST_LOOP failed, errno = %s (%d)", strerror(errno), errno);
    } else if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof outgoing) != 0 ||
               sendto(fd, text.data(), text.size(), MSG_NOSIGNAL,
                      reinterpret_cast<sockaddr*>(&group), sizeof group) < 0) {
        SsdpLog("sendto %s (%s) failed, errno = %s (%d)", entry.name, entry.ip, strerror(errno),
                errno);
    } else {
        result = 0;
    }
    if (close(fd) != 0) {
        SsdpLog("close fd %d failed, errno = %s (%d)", fd, strerror(errno), errno);
    }
    return result;
}

int SsdpSendToGroup(SsdpContext* ctx, const char* type, const std::string& text,
                    const char* emptyFormat) {
    if (ctx == nullptr) {
        SsdpLog("ssdp should not be NULL");
        return -1;
    }
    if (ctx->config->port == 0) {
        SsdpLog("ssdp port (%d) has not been setup.", 0);
        return -1;
    }
    if (ctx->interfaces.empty()) {
        SsdpLog(emptyFormat, type);
        return -1;
    }
    for (const SsdpInterface& entry : ctx->interfaces) {
        if (std::strcmp(entry.ip, "127.0.0.1") == 0) {
            continue;
        }
        if (SsdpSendMulticast(text, ctx->config->port, entry) == 0 && Traced(ctx)) {
            SsdpLog("SEND => %-8s   %s => MULTICAST", type, entry.ip);
        }
    }
    return 0;
}

int SsdpSendSearch(SsdpContext* ctx) {
    return SsdpSendToGroup(ctx, "M-SEARCH", SsdpFormatSearch(ctx->st, ctx->data, ctx->config->port),
                           "Network Interface is empty, no destination to send %s");
}

int SsdpSendNotify(SsdpContext* ctx) {
    return SsdpSendToGroup(ctx, "NOTIFY", SsdpFormatNotify(ctx->st, ctx->data, ctx->config->port),
                           "network Interface is empty, no destination to send %s");
}

int SsdpOnPacket(SsdpContext* ctx, int type, const SsdpPacket& packet) {
    if ((type == kSsdpNotify || type == kSsdpResponse) && ctx->config->found) {
        ctx->config->found(packet.sender.c_str(), packet.data.c_str());
    }
    return 0;
}

bool IsOwnAddress(const SsdpContext* ctx, uint32_t addr) {
    for (const SsdpInterface& entry : ctx->interfaces) {
        if (entry.addr == addr) {
            return true;
        }
    }
    return false;
}

// Returns 0 when the datagram was read (used or dropped), -2 when the socket failed.
int SsdpReceive(SsdpContext* ctx, int fd, int mode) {
    if (fd <= 0) {
        SsdpLog("ssdp socket (%d) has not been setup.", fd);
        return -1;
    }
    char buffer[kSsdpDatagramSize] = {};
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t n =
        recvfrom(fd, buffer, sizeof buffer - 1, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) {
        int error = errno;
        if (IsTransientReceiveError(error)) {
            return 0;
        }
        SsdpLog("recvfrom fd %d failed, errno = %s (%d)", fd, strerror(error), error);
        return -2;
    }
    if (fromLength < sizeof(sockaddr_in) || from.sin_family != AF_INET ||
        IsOwnAddress(ctx, from.sin_addr.s_addr)) {
        return 0;
    }
    SsdpPacket packet;
    if (SsdpParsePacket(buffer, static_cast<size_t>(n), &packet) != 0) {
        return 0;
    }
    if (packet.st != ctx->st) {
        if (Traced(ctx)) {
            SsdpLog("RECV <- %s   not match with %s", packet.st.c_str(), ctx->st.c_str());
        }
        return 0;
    }
    int type = SsdpPacketTypeOf(packet);
    if (type == kSsdpSearch && mode == 0) {
        SsdpSendResponse(ctx, from, fd);
    } else if (!((type == kSsdpNotify || type == kSsdpResponse) && mode == 1)) {
        return 0;
    }
    packet.sender = AddressText(from.sin_addr.s_addr);
    if (Traced(ctx)) {
        SsdpLog("RECV <- %-8s   %s <- %s", packet.type.c_str(), packet.st.c_str(),
                packet.sender.c_str());
    }
    return SsdpOnPacket(ctx, type, packet);
}

void ReceiveReady(SsdpContext* ctx, const std::vector<pollfd>& fds, int mode) {
    std::lock_guard<std::mutex> guard(ctx->engineLock);
    for (size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents == 0) {
            continue;
        }
        int fd = fds[i].fd;
        if (SsdpReceive(ctx, fd, mode) == -2) {
            SsdpCloseSocket(ctx, fd);
            for (auto it = ctx->sockets.begin(); it != ctx->sockets.end(); ++it) {
                if (*it == fd) {
                    ctx->sockets.erase(it);
                    break;
                }
            }
        }
    }
}

void DrainWake(int fd) {
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
}

// Waits for datagrams on the receive sockets and the wake pipe. poll has no limit on descriptor
// numbers, unlike a socket set.
int WaitForSockets(SsdpContext* ctx, std::vector<pollfd>* fds) {
    fds->clear();
    fds->push_back(pollfd{ctx->wakeRead, POLLIN, 0});
    {
        std::lock_guard<std::mutex> guard(ctx->engineLock);
        for (int fd : ctx->sockets) {
            fds->push_back(pollfd{fd, POLLIN, 0});
        }
    }
    int ready = poll(fds->data(), fds->size(), kWaitMs);
    if (ready > 0 && ((*fds)[0].revents & POLLIN) != 0) {
        DrainWake(ctx->wakeRead);
    }
    return ready;
}

void SsdpThreadLoop(SsdpContext* ctx) {
    const int mode = ctx->config->mode;
    SsdpUpdateInterfaces(ctx);
    int64_t last = SsdpNowMs();
    if (last < 0) {
        SsdpLog("got invalid timestamp %lld", static_cast<long long>(last));
    }
    int errors = 0;
    std::vector<pollfd> fds;
    while (last >= 0 && ctx->state.load() == 1) {
        int ready = WaitForSockets(ctx, &fds);
        if (ready < 0 && errno != EINTR) {
            if (errors % 5 == 0) {
                SsdpUpdateInterfaces(ctx);
                SsdpLog("select error, ret = %d", ready);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            ++errors;
            continue;
        }
        errors = 0;
        if (ready > 0 && ctx->state.load() == 1) {
            ReceiveReady(ctx, fds, mode);
        }
        int64_t now = SsdpNowMs();
        if (now < 0) {
            SsdpLog("got invalid timestamp %lld", static_cast<long long>(now));
            break;
        }
        if (now - last >= kSearchPeriodMs && ctx->state.load() == 1) {
            SsdpUpdateInterfaces(ctx);
            last = now;
            if (mode == 1) {
                SsdpSendSearch(ctx);
            } else {
                SsdpSendNotify(ctx);
            }
        }
    }
    SsdpCloseAllSockets(ctx);
    std::lock_guard<std::mutex> guard(ctx->config->lock);
    ctx->state = 2;
}

void SsdpFreeContext(SsdpContext* ctx) {
    if (ctx->wakeRead >= 0) {
        close(ctx->wakeRead);
    }
    if (ctx->wakeWrite >= 0) {
        close(ctx->wakeWrite);
    }
    delete ctx;
}

} // namespace

SsdpConfig* SsdpNewConfig(SsdpFoundCallback found) {
    auto* config = new SsdpConfig();
    config->found = std::move(found);
    return config;
}

SsdpContext* SsdpStart(SsdpConfig* config) {
    if (config == nullptr) {
        return nullptr;
    }
    auto* ctx = new SsdpContext();
    ctx->config = config;
    ctx->data = config->data;
    int pipeFds[2];
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        SsdpFreeContext(ctx);
        return nullptr;
    }
    ctx->wakeRead = pipeFds[0];
    ctx->wakeWrite = pipeFds[1];
    ctx->state = 1;
    try {
        ctx->thread = std::thread(SsdpThreadLoop, ctx);
    } catch (const std::system_error&) {
        SsdpFreeContext(ctx);
        return nullptr;
    }
    return ctx;
}

int SsdpStop(SsdpContext* ctx) {
    if (ctx == nullptr) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> guard(ctx->config->lock);
        ctx->state = 2;
    }
    char wake = 1;
    (void)!write(ctx->wakeWrite, &wake, 1);
    // The thread may have ended by itself already; it is joined and freed either way.
    if (ctx->thread.joinable()) {
        ctx->thread.join();
    }
    SsdpFreeContext(ctx);
    return 0;
}

int SsdpReadInterfaces(std::vector<SsdpInterface>* table) {
    table->clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return -1;
    }
    // Hardware addresses come with the link-layer entries; IPv4 addresses with the others.
    std::map<std::string, std::string> hardware;
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_PACKET) {
            continue;
        }
        auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        if (link->sll_halen != 6) {
            continue;
        }
        char text[64];
        const unsigned char* a = link->sll_addr;
        std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3],
                      a[4], a[5]);
        hardware[it->ifa_name] = text;
    }
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET ||
            it->ifa_netmask == nullptr || (it->ifa_flags & IFF_UP) == 0 ||
            (it->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        auto hw = hardware.find(it->ifa_name);
        if (hw == hardware.end()) {
            continue;
        }
        if (table->size() >= static_cast<size_t>(kSsdpMaxInterfaces)) {
            SsdpLog("interface number is over than MAX SIZE (%d) %s", kSsdpMaxInterfaces,
                    it->ifa_name);
            continue;
        }
        SsdpInterface entry{};
        std::snprintf(entry.name, sizeof entry.name, "%s", hw->second.c_str());
        entry.addr = reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr;
        entry.netmask = reinterpret_cast<const sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr;
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr, entry.ip,
                  sizeof entry.ip);
        table->push_back(entry);
    }
    freeifaddrs(list);
    return 0;
}

const SsdpInterface* SsdpFindInterface(const std::vector<SsdpInterface>& table, uint32_t sender) {
    for (const SsdpInterface& entry : table) {
        if ((sender & entry.netmask) == (entry.addr & entry.netmask)) {
            return &entry;
        }
    }
    return nullptr;
}
