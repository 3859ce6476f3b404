// Bytes from an adb host, as the stand-in device reads them on one connection: headers, payloads
// and the stream messages that follow the handshake.

#include <cstdint>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "agent/core/adb_connection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    static const AdbDeviceOptions options = [] {
        AdbDeviceOptions o;
        o.shell = StandinShellDevice("fuzz");
        o.maxPayload = 64; // small, so long answers come in pieces and limits are reachable
        return o;
    }();
    // The connection owns fds[0]; the host's side writes the input and drains the answers.
    std::thread device([&] {
        AdbConnection connection(fds[0], options);
        connection.Serve();
    });
    std::thread drain([&] {
        char buffer[4096];
        while (recv(fds[1], buffer, sizeof buffer, 0) > 0) {
        }
    });
    size_t done = 0;
    while (done < size) {
        ssize_t n = send(fds[1], data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    shutdown(fds[1], SHUT_WR);
    device.join();
    drain.join();
    close(fds[1]);
    return 0;
}
