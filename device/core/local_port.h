#pragma once

// Whether another program holds a TCP port of this machine.

// True when a listening socket cannot be bound to the port on the loopback address because the
// address is in use (a program listens there, on loopback or on every address).
bool LocalTcpPortInUse(int port);
