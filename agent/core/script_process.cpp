#include "agent/core/script_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "agent/core/agent_events.h"
#include "agent/core/run_channel.h"
#include "agent/core/run_child.h"

namespace {

// The environment of a script's process: nothing of the agent's but the time zone and the
// sanitizers' settings.
std::vector<std::string> RunEnvironment() {
    std::vector<std::string> environment;
    for (const char* name : {"TZ", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ScriptProcess::ScriptProcess(ScriptOutput output) : m_output(std::move(output)) {}

ScriptProcess::~ScriptProcess() {
    m_stopping.store(true);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_reaped && m_pid > 0)
            kill(m_pid, SIGKILL);
    }
    if (m_reader.joinable())
        m_reader.join();
}

bool ScriptProcess::Start(const ScriptLaunch& launch, std::string* error) {
    {
        // A stopped run may still be handing on its last messages.
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait_for(hold, std::chrono::seconds(1),
                           [&] { return !m_running.load() || !m_reaped; });
        if (m_running.load()) {
            *error = "a script is running";
            return false;
        }
    }
    if (m_reader.joinable())
        m_reader.join();
    int pipes[2];
    if (pipe2(pipes, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    int archive =
        openat(launch.runFolderFd, launch.archiveName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // Above the numbers the process receives them under, so that no dup2 below overwrites
    // another's source.
    int given[3] = {fcntl(pipes[1], F_DUPFD_CLOEXEC, 10),
                    fcntl(launch.runFolderFd, F_DUPFD_CLOEXEC, 10),
                    archive < 0 ? -1 : fcntl(archive, F_DUPFD_CLOEXEC, 10)};
    int result = archive < 0 ? errno : 0;
    pid_t pid = 0;
    if (result == 0 && given[0] >= 0 && given[1] >= 0 && given[2] >= 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, given[0], kRunPipeFd);
        posix_spawn_file_actions_adddup2(&actions, given[1], kRunFolderFd);
        posix_spawn_file_actions_adddup2(&actions, given[2], kRunArchiveFd);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                  POSIX_SPAWN_SETPGROUP);
        std::vector<std::string> args = {launch.program, launch.archiveName};
        args.insert(args.end(), launch.flags.begin(), launch.flags.end());
        std::vector<std::string> environment = RunEnvironment();
        result = posix_spawn(&pid, launch.program.c_str(), &actions, &attributes,
                             Pointers(args).data(), Pointers(environment).data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    } else if (result == 0) {
        result = errno;
    }
    for (int fd : given)
        if (fd >= 0)
            close(fd);
    if (archive >= 0)
        close(archive);
    close(pipes[1]);
    if (result != 0) {
        close(pipes[0]);
        *error = launch.program + ": " + std::strerror(result);
        return false;
    }
    fcntl(pipes[0], F_SETFL, O_NONBLOCK);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_pid = pid;
        m_reaped = false;
        m_stopping.store(false);
        m_running.store(true);
    }
    m_dropped = 0;
    m_dropping = false;
    m_reader = std::thread(&ScriptProcess::Read, this, pipes[0], pid, launch.entry);
    return true;
}

bool ScriptProcess::Busy() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_running.load() && !m_reaped;
}

bool ScriptProcess::WaitReaped(int timeoutMs) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                              [&] { return m_reaped; });
}

bool ScriptProcess::Stop(int timeoutMs) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_running.load())
            return false;
        m_stopping.store(true);
        if (!m_reaped)
            kill(m_pid, SIGTERM);
    }
    auto start = std::chrono::steady_clock::now();
    if (!WaitReaped(kStopGraceMs)) {
        // Finalisers, long C calls and scripts that catch the stop do not end by themselves.
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_reaped)
            kill(m_pid, SIGKILL);
    }
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    return WaitReaped(timeoutMs - int(spent.count()));
}

bool ScriptProcess::WaitEnded(int timeoutMs) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                              [&] { return !m_running.load(); });
}

void ScriptProcess::Deliver(std::vector<uint8_t> message, const std::string& entry) {
    if (m_dropped > 0) {
        std::string notice = "已丢弃 " + std::to_string(m_dropped) + " 行输出";
        if (!m_output.offer(BuildLogMessage(0, entry, notice), 0, &m_stopping)) {
            ++m_dropped;
            return;
        }
        m_dropped = 0;
    }
    int waitMs = m_dropping || m_stopping.load() ? 0 : kFullWaitMs;
    m_dropping = !m_output.offer(std::move(message), waitMs, &m_stopping);
    if (m_dropping)
        ++m_dropped;
}

void ScriptProcess::Read(int pipeFd, pid_t pid, std::string entry) {
    RunFrameReader frames;
    std::vector<char> buffer(64 * 1024);
    bool broken = false;
    auto take = [&] {
        // Everything the pipe holds now; true at its end.
        for (;;) {
            ssize_t n = read(pipeFd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n == 0;
            frames.Feed(buffer.data(), size_t(n));
            RunFrame frame;
            while (frames.Next(&frame)) {
                if (frame.kind == RunFrameKind::kConfinement)
                    m_output.log("run: confined by " + frame.text);
                else
                    Deliver(BuildLogMessage(frame.line, frame.file, frame.text), entry);
            }
            if (frames.Broken()) {
                broken = true;
                return true;
            }
        }
    };
    for (;;) {
        pollfd ready{pipeFd, POLLIN, 0};
        poll(&ready, 1, 100);
        if (take())
            break;
        // Ended while something else still holds the pipe's other end.
        siginfo_t info{};
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            break;
    }
    if (broken) {
        kill(pid, SIGKILL);
        m_output.log("run: the script's process sent unreadable data");
    }
    siginfo_t info{};
    while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    int status = 0;
    {
        // Reaped under the lock, so that Stop never signals a number used again.
        std::lock_guard<std::mutex> hold(m_lock);
        waitpid(pid, &status, 0);
        m_reaped = true;
        m_pid = 0;
        m_changed.notify_all();
    }
    close(pipeFd);
    if (broken)
        Deliver(BuildLogMessage(0, entry, "脚本进程发来无法读取的数据，已被结束"), entry);
    else if (WIFSIGNALED(status) && !m_stopping.load())
        Deliver(BuildLogMessage(0, entry,
                                "脚本进程异常结束(信号 " + std::to_string(WTERMSIG(status)) + ")"),
                entry);
    if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0))
        m_output.log("run: the script's process ended with status " + std::to_string(status));
    if (m_dropped > 0)
        m_output.force(
            BuildLogMessage(0, entry, "已丢弃 " + std::to_string(m_dropped) + " 行输出"));
    m_output.force(BuildLogMessage(0, entry, "exit_script"));
    m_output.force(BuildEndMessage());
    std::lock_guard<std::mutex> hold(m_lock);
    m_running.store(false);
    m_changed.notify_all();
}
