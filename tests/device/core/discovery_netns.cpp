#include "discovery_netns.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

void ExecIn(int nsFd, const std::vector<std::string>& argv) {
    if (nsFd >= 0 && setns(nsFd, CLONE_NEWNET) != 0) {
        _exit(126);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

} // namespace

std::unique_ptr<TestNetns> TestNetns::Create(std::string* why) {
    int ready[2], hold[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(hold, O_CLOEXEC) != 0) {
        *why = "pipe failed";
        return nullptr;
    }
    pid_t pid = fork();
    if (pid < 0) {
        *why = "fork failed";
        return nullptr;
    }
    if (pid == 0) {
        // Only async-signal-safe calls until the end: the test process may have threads.
        close(ready[0]);
        close(hold[1]);
        char status = unshare(CLONE_NEWNET) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &status, 1);
        close(ready[1]);
        char byte;
        while (read(hold[0], &byte, 1) != 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    char status = 'n';
    ssize_t n = read(ready[0], &status, 1);
    close(ready[0]);
    std::unique_ptr<TestNetns> ns(new TestNetns());
    ns->m_holder = pid;
    ns->m_holdFd = hold[1];
    if (n != 1 || status != 'y') {
        *why = "cannot make a network namespace (unshare CLONE_NEWNET refused)";
        return nullptr;
    }
    if (!ns->Run({"ip", "link", "set", "lo", "up"})) {
        *why = "cannot run ip inside the namespace";
        return nullptr;
    }
    return ns;
}

TestNetns::~TestNetns() {
    if (m_holdFd >= 0) {
        close(m_holdFd);
    }
    if (m_holder > 0) {
        int status;
        waitpid(m_holder, &status, 0);
    }
}

TestNetns::Child TestNetns::Spawn(const std::vector<std::string>& argv) const {
    Child child;
    std::string nsPath = "/proc/" + std::to_string(m_holder) + "/ns/net";
    int nsFd = open(nsPath.c_str(), O_RDONLY | O_CLOEXEC);
    int out[2];
    if (nsFd < 0 || pipe2(out, O_CLOEXEC) != 0) {
        if (nsFd >= 0) {
            close(nsFd);
        }
        return child;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        ExecIn(nsFd, argv);
    }
    close(nsFd);
    close(out[1]);
    child.pid = pid;
    child.outFd = out[0];
    return child;
}

bool TestNetns::WaitForOutput(Child* child, const std::string& text, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (child->output.find(text) == std::string::npos) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
        pollfd pfd{child->outFd, POLLIN, 0};
        if (child->outFd < 0 || left <= 0 || poll(&pfd, 1, left) <= 0) {
            return false;
        }
        char buffer[4096];
        ssize_t n = read(child->outFd, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        child->output.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

std::string TestNetns::Finish(Child child, int timeoutMs, int* status) {
    std::string output = std::move(child.output);
    if (child.pid <= 0) {
        if (status) {
            *status = -1;
        }
        return output;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool killed = false;
    for (;;) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
        if (left <= 0 && !killed) {
            kill(child.pid, SIGKILL);
            killed = true;
        }
        pollfd pfd{child.outFd, POLLIN, 0};
        int ready = poll(&pfd, 1, killed ? 1000 : std::max(left, 1));
        if (ready <= 0) {
            if (killed) {
                break;
            }
            continue;
        }
        char buffer[4096];
        ssize_t n = read(child.outFd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        output.append(buffer, static_cast<size_t>(n));
    }
    close(child.outFd);
    int st = 0;
    waitpid(child.pid, &st, 0);
    if (status) {
        *status = st;
    }
    return output;
}

bool TestNetns::Run(const std::vector<std::string>& argv, std::string* output,
                    int timeoutMs) const {
    int status = -1;
    std::string text = Finish(Spawn(argv), timeoutMs, &status);
    if (output) {
        *output = text;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool TestNetnsPair::Create(TestNetnsPair* pair, std::string* why) {
    pair->a = TestNetns::Create(why);
    if (!pair->a) {
        return false;
    }
    pair->b = TestNetns::Create(why);
    if (!pair->b) {
        return false;
    }
    const std::string peerNs = std::to_string(pair->b->holder());
    std::string out;
    bool ok = pair->a->Run({"ip", "link", "add", "qa", "type", "veth", "peer", "name", "qb",
                            "netns", peerNs},
                           &out) &&
              pair->a->Run({"ip", "addr", "add", "192.0.2.1/24", "dev", "qa"}, &out) &&
              pair->a->Run({"ip", "link", "set", "qa", "up"}, &out) &&
              pair->b->Run({"ip", "addr", "add", "192.0.2.2/24", "dev", "qb"}, &out) &&
              pair->b->Run({"ip", "link", "set", "qb", "up"}, &out);
    if (!ok) {
        *why = "cannot set up the veth pair: " + out;
        return false;
    }
    return true;
}

std::string DiscoveryProbePath() {
    return DISCOVERY_PROBE;
}
