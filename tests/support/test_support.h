#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/private_network.h"

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// The threads this process has now.
int ThreadCount();

// A file of the source tree's tests/ folder, e.g. FixturePath("zip/fixtures/a.zip").
std::filesystem::path FixturePath(const std::string& relative);

// Looks at done() every 10 ms until it holds or about ms have passed; its last answer.
template <typename Predicate> bool WaitFor(Predicate done, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// What the shell command writes to its standard output.
std::string CommandOutput(const std::string& command);

// Starts the program args[0] with the arguments after it, in this process's environment, its
// error output into errorFile when one is named; its process id, or 0 when it could not start.
pid_t SpawnProgram(std::vector<std::string> args, const std::filesystem::path& errorFile = {});
// Sends the signal to the process and waits for it to end; its wait status.
int EndProcess(pid_t pid, int signal);
// Waits, up to tries times 10 ms, for a stand-in agent's port file to name its command and event
// ports; true once the command port is there.
bool WaitForAgentPorts(const std::filesystem::path& portFile, int* cmdPort, int* eventPort,
                       int tries);

} // namespace testing_support
