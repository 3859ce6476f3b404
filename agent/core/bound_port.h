#pragma once

#include <string>

namespace zmq {
class socket_t;
}

// The endpoint text "tcp://host:port" for binding; port 0 asks for a free port.
std::string BindEndpoint(const std::string& host, int port);
// The port a bound socket listens on, or 0.
int BoundPort(zmq::socket_t& socket);
