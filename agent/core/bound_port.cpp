#include "agent/core/bound_port.h"

#include <cstdlib>
#include <zmq.hpp>

std::string BindEndpoint(const std::string& host, int port) {
    return "tcp://" + host + ":" + (port == 0 ? std::string("*") : std::to_string(port));
}

int BoundPort(zmq::socket_t& socket) {
    std::string last = socket.get(zmq::sockopt::last_endpoint);
    size_t colon = last.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(last.c_str() + colon + 1);
}
