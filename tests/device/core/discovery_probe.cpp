// Test helper run inside a test's network namespace. Its lines for the test start with "@".
//   search <ms>                 device finder: start, wait, collect; "@found <ip>\t<name>"
//   respond <ms> <data>         engine in mode 0 with DATA <data>
//   listen <ms> <bind-ip> [answer]  joins the group on <bind-ip>, prints "@got <ip> <escaped>"
//                               per datagram; answers each M-SEARCH with the unescaped answer
//   multicast <bind-ip> <escaped>...  sends each datagram to the group, 200 ms apart
// Datagrams are escaped as C strings: \r \n \t \0 \\ and \xHH.

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "device/core/dev_finder.h"
#include "protocol/discovery.h"

namespace {

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        char c = text[++i];
        switch (c) {
        case 'r':
            out.push_back('\r');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case '0':
            out.push_back('\0');
            break;
        case 'x':
            out.push_back(
                static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
            break;
        default:
            out.push_back(c);
            break;
        }
    }
    return out;
}

std::string Escape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

void Sleep(int ms) {
    // not a wait: the probe searches, or stays quiet, for as long as it is asked to
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int Search(int ms) {
    DevFinder owned{std::unique_ptr<SsdpConfig>(SsdpNewConfig())};
    DevFinder* finder = &owned;
    finder->Start();
    Sleep(ms);
    std::vector<DevInfo> found;
    auto before = std::chrono::steady_clock::now();
    finder->StopAndCollect(&found);
    auto stopMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - before)
                      .count();
    for (const DevInfo& device : found) {
        std::printf("@found %s\t%s\n", device.ip.c_str(), device.name.c_str());
    }
    std::printf("@stopped %lld\n", static_cast<long long>(stopMs));
    return 0;
}

int Respond(int ms, const char* data) {
    SsdpConfig* config = SsdpNewConfig();
    config->mode = 0;
    config->data = data;
    SsdpContext* engine = SsdpStart(config);
    if (engine == nullptr) {
        return 1;
    }
    Sleep(ms);
    SsdpStop(engine);
    return 0;
}

int Listen(int ms, const char* bindIp, const char* answer) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(kSsdpPort);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        std::perror("bind");
        return 1;
    }
    ip_mreq join{};
    inet_pton(AF_INET, kSsdpGroup, &join.imr_multiaddr);
    inet_pton(AF_INET, bindIp, &join.imr_interface);
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) {
        std::perror("join");
        return 1;
    }
    std::printf("@ready\n");
    std::fflush(stdout);
    std::string reply = answer ? Unescape(answer) : std::string();
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 100) <= 0) {
            continue;
        }
        char buffer[4096];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n =
            recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) {
            continue;
        }
        std::string datagram(buffer, static_cast<size_t>(n));
        char ip[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        std::printf("@got %s %s\n", ip, Escape(datagram).c_str());
        std::fflush(stdout);
        if (!reply.empty() && datagram.compare(0, 8, "M-SEARCH") == 0) {
            sockaddr_in to = from;
            to.sin_port = htons(kSsdpPort);
            sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
    }
    close(fd);
    return 0;
}

int Multicast(const char* bindIp, char** datagrams, int count) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, bindIp, &local.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        std::perror("bind");
        return 1;
    }
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(kSsdpPort);
    inet_pton(AF_INET, kSsdpGroup, &group.sin_addr);
    for (int i = 0; i < count; ++i) {
        std::string datagram = Unescape(datagrams[i]);
        if (sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&group),
                   sizeof group) < 0) {
            std::perror("sendto");
            return 1;
        }
        Sleep(200);
    }
    close(fd);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The engine's debug lines tell the tests what it does.
    setenv(kSsdpLogVariable, "1", 1);
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "search" && argc == 3) {
        return Search(std::atoi(argv[2]));
    }
    if (mode == "respond" && argc == 4) {
        return Respond(std::atoi(argv[2]), argv[3]);
    }
    if (mode == "listen" && (argc == 4 || argc == 5)) {
        return Listen(std::atoi(argv[2]), argv[3], argc == 5 ? argv[4] : nullptr);
    }
    if (mode == "multicast" && argc >= 4) {
        return Multicast(argv[2], argv + 3, argc - 3);
    }
    std::fprintf(stderr, "usage: discovery_probe search|respond|listen|multicast ...\n");
    return 2;
}
