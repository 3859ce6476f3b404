#include "device/core/local_port.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A socket listening on a free port of the given address; its port.
int Listen(int fd, in_addr_t address) {
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 1) != 0)
        return 0;
    socklen_t length = sizeof at;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
    return ntohs(at.sin_port);
}

} // namespace

TEST(LocalPort, AListeningProgramHoldsThePortUntilItCloses) {
    for (in_addr_t address : {in_addr_t{INADDR_LOOPBACK}, in_addr_t{INADDR_ANY}}) {
        SCOPED_TRACE(address);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        const int port = Listen(fd, address);
        ASSERT_GT(port, 0);
        EXPECT_TRUE(LocalTcpPortInUse(port));
        ::close(fd);
        EXPECT_FALSE(LocalTcpPortInUse(port));
    }
    EXPECT_FALSE(LocalTcpPortInUse(0));
    EXPECT_FALSE(LocalTcpPortInUse(70000));
}
