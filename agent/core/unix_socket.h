#pragma once

// A stream connection to a Unix socket of the agent's channel.

#include <string>

// A connected descriptor (close-on-exec), or -1.
int ConnectUnixSocket(const std::string& path);
