#include "tests/support/own_display.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// Ends the server when it could not be used.
void EndServer(pid_t server) {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

// Reads the display number Xvfb writes to its -displayfd once it accepts connections.
bool ReadDisplayNumber(int fd, std::string* number) {
    char buffer[32];
    size_t used = 0;
    // Xvfb answers in well under a second; a loaded machine may take much longer.
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, 60000);
        if (ready <= 0)
            return false;
        ssize_t n = read(fd, buffer + used, sizeof buffer - 1 - used);
        if (n <= 0)
            return false;
        used += static_cast<size_t>(n);
        if (std::memchr(buffer, '\n', used) || used == sizeof buffer - 1)
            break;
    }
    buffer[used] = '\0';
    *number = std::string(buffer, std::strcspn(buffer, "\n"));
    return !number->empty();
}

} // namespace

bool StartOwnDisplay() {
    const char* mode = std::getenv("QUOBIN_TEST_DISPLAY");
    if (mode && std::strcmp(mode, "inherit") == 0)
        return std::getenv("DISPLAY") != nullptr;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        std::perror("own display: pipe");
        return false;
    }
    pid_t parent = getpid();
    pid_t child = fork();
    if (child < 0) {
        std::perror("own display: fork");
        return false;
    }
    if (child == 0) {
        // The server ends with the test process however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        close(pipeFds[0]);
        std::string fd = std::to_string(pipeFds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        std::fprintf(stderr, "own display: cannot start Xvfb: %s\n", std::strerror(errno));
        _exit(127);
    }
    close(pipeFds[1]);
    std::string number;
    bool ok = ReadDisplayNumber(pipeFds[0], &number);
    close(pipeFds[0]);
    if (!ok) {
        std::fprintf(stderr, "own display: Xvfb gave no display number\n");
        EndServer(child);
        return false;
    }
    // The server is left running to the end: GLib's threads may still talk to the X server, or
    // to the session bus started for this display, while the process exits. The parent-death
    // signal ends it right after.
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

} // namespace testing_support
