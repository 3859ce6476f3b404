#include "agent/core/bound_port.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <zmq.hpp>

std::string BindEndpoint(const std::string& host, int port) {
    return "tcp://" + host + ":" + (port == 0 ? std::string("*") : std::to_string(port));
}

int BoundPort(zmq::socket_t& socket) {
    std::string last = socket.get(zmq::sockopt::last_endpoint);
    size_t colon = last.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(last.c_str() + colon + 1);
}

bool IsLoopbackHost(const std::string& host) {
    std::string name = host;
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (name == "localhost" || name == "lo")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

std::string ExposureWarning(const std::string& host) {
    if (IsLoopbackHost(host))
        return {};
    return "warning: listening on " + host +
           ", not a loopback address: anyone who can reach these ports can run scripts on this "
           "machine";
}
