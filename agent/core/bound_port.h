#pragma once

#include <string>

namespace zmq {
class socket_t;
}

// The endpoint text "tcp://host:port" for binding; port 0 asks for a free port.
std::string BindEndpoint(const std::string& host, int port);
// The port a bound socket listens on, or 0.
int BoundPort(zmq::socket_t& socket);

// Whether binding to host (an address, "*", or an interface name as the sockets accept it) keeps
// the ports to this machine.
bool IsLoopbackHost(const std::string& host);
// The warning to print when the ports are reachable from elsewhere; empty for a loopback host.
std::string ExposureWarning(const std::string& host);
