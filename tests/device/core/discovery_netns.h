#pragma once

// Network namespaces made by a test, so discovery traffic never reaches a real interface.
// A holder process unshares a fresh namespace and waits; commands run inside it through setns.
// The namespace goes with its holder.

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class TestNetns {
public:
    // A fresh namespace with only a loopback interface (down), or null when namespaces cannot
    // be made here (no privilege); *why says what failed.
    static std::unique_ptr<TestNetns> Create(std::string* why);
    ~TestNetns();

    pid_t holder() const { return m_holder; }

    // A process started inside the namespace, its standard output and error on a pipe.
    struct Child {
        pid_t pid = -1;
        int outFd = -1;
        std::string output; // what it printed so far
    };
    Child Spawn(const std::vector<std::string>& argv) const;
    // Reads the child's output until it holds text; false when the child ended or timeoutMs
    // passed first.
    static bool WaitForOutput(Child* child, const std::string& text, int timeoutMs);
    // Waits for a spawned child (killing it after timeoutMs) and returns what it printed.
    static std::string Finish(Child child, int timeoutMs, int* status = nullptr);
    // Spawn and Finish; true when the command exited 0.
    bool Run(const std::vector<std::string>& argv, std::string* output = nullptr,
             int timeoutMs = 10000) const;

private:
    TestNetns() = default;
    pid_t m_holder = -1;
    int m_holdFd = -1; // closing it ends the holder
};

// Two namespaces joined by a veth pair: "qa" 192.0.2.1/24 in the first, "qb" 192.0.2.2/24 in the
// second. The pair is created inside the first namespace with its peer placed straight into the
// second, so neither end ever lives in the test's own namespace.
struct TestNetnsPair {
    std::unique_ptr<TestNetns> a;
    std::unique_ptr<TestNetns> b;
    static bool Create(TestNetnsPair* pair, std::string* why);
};

// The helper program that runs the engine (or raw datagrams) inside a namespace.
std::string DiscoveryProbePath();
