#include "agent/core/script_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "agent/core/agent_events.h"
#include "agent/core/run_channel.h"
#include "agent/core/run_child.h"
#include "agent/core/run_sandbox.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUOBIN_AGENT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUOBIN_AGENT_ASAN 1
#endif
#endif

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

void Signal(int pidFd, int signal) {
    if (pidFd >= 0)
        syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0);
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
        if (!m_reaped && m_pid > 0) {
            Signal(m_runnerPidFd, SIGKILL);
            kill(m_pid, SIGKILL);
        }
    }
    if (m_reader.joinable())
        m_reader.join();
}

// A sandbox bwrap has begun: its processes and the descriptors of the runner's start.
struct SpawnedSandbox {
    pid_t bwrap = 0;
    int child = 0;          // the runner, as numbered here
    int runnerPidFd = -1;   // the runner, for signals that cannot reach another process
    int started = -1;       // the runner's start byte
    int go = -1;            // the agent's go
    int errors = -1;        // bwrap's error output
    int pipe = -1;          // the runner's lines
};

namespace {

// Where bwrap's process gets what it is handed; the copied-in files follow from kFirstFileFd.
constexpr int kFilterFd = 8;
constexpr int kInfoFd = 9;
constexpr int kFirstFileFd = 10;
// Above every number the process receives them under, so that no dup2 overwrites another's
// source.
constexpr int kSourceFloor = 200;
constexpr size_t kMaxCopiedFiles = 100;
// How long bwrap may take to make the sandbox.
constexpr int kSandboxStartMs = 10000;

int Above(int fd) {
    return fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, kSourceFloor);
}

// The regular files of the run folder other than the package, to be copied into the sandbox's.
std::vector<std::string> FilesToCopyIn(int folderFd, const std::string& archiveName) {
    std::vector<std::string> names;
    int listing = dup(folderFd);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            close(listing);
        return names;
    }
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        struct stat info {};
        if (name != archiveName &&
            fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && names.size() < kMaxCopiedFiles)
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

// A temporary file for bwrap's error output: never full, read when the sandbox fails.
int ErrorFile() {
    return memfd_create("quobin-bwrap-errors", MFD_CLOEXEC);
}

std::string ReadErrorFile(int fd, size_t most = 4096) {
    std::string text(most, '\0');
    ssize_t n = fd < 0 ? -1 : pread(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? size_t(n) : 0);
    return text;
}


void CloseAll(std::initializer_list<int> fds) {
    for (int fd : fds)
        if (fd >= 0)
            close(fd);
}

// Reads fd until it is closed, done() holds for what came, or the sandbox's start took too long.
template <typename Done> std::string ReadUntil(int fd, Done done) {
    std::string info;
    char buffer[1024];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSandboxStartMs);
    while (info.size() < 65536 && !done(info)) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - std::chrono::steady_clock::now())
                           .count());
        pollfd ready{fd, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, left) <= 0)
            break;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        info.append(buffer, size_t(n));
    }
    return info;
}

// The sandbox's run folder, through the root of the process inside: resolved within that root,
// following no link the process may have made.
int OpenSandboxFolder(int pid, const std::string& folder) {
    std::string root = "/proc/" + std::to_string(pid) + "/root";
    int rootFd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return -1;
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int fd = int(syscall(SYS_openat2, rootFd, folder.c_str(), &how, sizeof how));
    close(rootFd);
    return fd;
}

// Once bwrap has ended, the runner (the first process of the sandbox's namespace) may still be
// on its way out, and with it every process it left: killed again (through its pidfd, which never
// names another process) and waited for, so that an ended run has nothing left running.
void EndRunner(int pidFd) {
    if (pidFd < 0)
        return;
    Signal(pidFd, SIGKILL);
    pollfd gone{pidFd, POLLIN, 0};
    while (poll(&gone, 1, kSandboxStartMs) < 0 && errno == EINTR) {
    }
}

int Reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Why a sandbox that bwrap began did not become a running runner, once bwrap has ended with
// status: what bwrap (or the loader, before the runner took its error output) said, else how it
// ended. Sets the agent's reason and the run's line.
void DescribeFailedStart(int errors, int status, std::string* error, std::string* line) {
    std::string said = ReadErrorFile(errors);
    if (said.empty())
        said = "quobin-agent-run ended before it started (status " + std::to_string(status) + ")";
    *error = "bwrap: " + said;
    *line = SandboxFailureLine(said);
}

// Starts bwrap with the runner and waits until bwrap has made the sandbox's process (its pid is
// known and held by a pidfd); the sandbox's mounts and the runner's start are still to come
// (AwaitRunner). False with the agent's reason and, when bwrap could not begin the sandbox, the
// line the run is refused with.
bool SpawnSandboxed(const ScriptLaunch& launch, const std::vector<std::string>& runnerArgs,
                    SpawnedSandbox* spawned, std::string* error, std::string* sandboxFailure) {
    int lines[2] = {-1, -1}, info[2] = {-1, -1}, started[2] = {-1, -1}, go[2] = {-1, -1};
    int filter = memfd_create("quobin-run-filter", MFD_CLOEXEC);
    int errors = ErrorFile();
    bool ready = pipe2(lines, O_CLOEXEC) == 0 && pipe2(info, O_CLOEXEC) == 0 &&
                 pipe2(started, O_CLOEXEC) == 0 && pipe2(go, O_CLOEXEC) == 0 && filter >= 0 &&
                 errors >= 0 &&
                 write(filter, launch.filter.data(), launch.filter.size()) ==
                     ssize_t(launch.filter.size()) &&
                 lseek(filter, 0, SEEK_SET) == 0;
    int archive = launch.runFolderFd < 0 || launch.archiveName.empty()
                      ? -1
                      : openat(launch.runFolderFd, launch.archiveName.c_str(),
                               O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    std::vector<std::pair<int, int>> given; // source, number in bwrap's process
    SandboxPlan plan;
    plan.bubblewrap = launch.bubblewrap;
    plan.runner = launch.program;
    plan.workPath = launch.runFolder;
    plan.filterFd = kFilterFd;
    plan.infoFd = kInfoFd;
    plan.environment = RunEnvironment();
    plan.runnerArgs = runnerArgs;
    if (ready) {
        given = {{Above(lines[1]), kRunPipeFd}, {Above(filter), kFilterFd},
                 {Above(info[1]), kInfoFd},     {Above(started[1]), kRunStartedFd},
                 {Above(go[0]), kRunGoFd},      {Above(errors), 2}};
        if (archive >= 0)
            given.push_back({Above(archive), kRunArchiveFd});
        int number = kFirstFileFd;
        if (launch.runFolderFd >= 0)
            for (const std::string& name : FilesToCopyIn(launch.runFolderFd, launch.archiveName)) {
                int fd = openat(launch.runFolderFd, name.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0)
                    continue;
                given.push_back({Above(fd), number});
                plan.files.push_back({number++, name});
                close(fd);
            }
        for (const auto& entry : given)
            ready &= entry.first >= 0;
    }
    int result = ready ? 0 : errno ? errno : EBADF;
    pid_t pid = 0;
    if (ready) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        for (const auto& [source, number] : given)
            posix_spawn_file_actions_adddup2(&actions, source, number);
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
        std::vector<std::string> args = SandboxArguments(plan);
        std::vector<std::string> environment;
        result = posix_spawn(&pid, launch.bubblewrap.c_str(), &actions, &attributes,
                             Pointers(args).data(), Pointers(environment).data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    for (const auto& entry : given)
        CloseAll({entry.first});
    CloseAll({archive, filter, lines[1], info[1], started[1], go[0]});
    if (result != 0) {
        CloseAll({lines[0], info[0], started[0], go[1], errors});
        *error = launch.bubblewrap + ": " + std::strerror(result);
        return false;
    }
    int child = ParseSandboxPid(
        ReadUntil(info[0], [](const std::string& s) { return s.find('}') != std::string::npos; }));
    close(info[0]);
    int pidFd = child > 0 ? int(syscall(SYS_pidfd_open, child, 0)) : -1;
    // A sandbox's process that has ended already (bwrap has reaped it) was made all the same:
    // its failed start is the reader's to report, as when it ends a moment later.
    bool ended = child > 0 && pidFd < 0 && errno == ESRCH;
    if (pidFd < 0 && !ended) {
        // No sandbox: bwrap said why, or it is ended here.
        kill(pid, SIGKILL);
        DescribeFailedStart(errors, Reap(pid), error, sandboxFailure);
        CloseAll({lines[0], started[0], go[1], errors});
        return false;
    }
    spawned->bwrap = pid;
    spawned->child = child;
    spawned->runnerPidFd = pidFd;
    spawned->started = started[0];
    spawned->go = go[1];
    spawned->errors = errors;
    spawned->pipe = lines[0];
    return true;
}

// Waits until the runner has started inside the finished sandbox (it then waits for the go) and
// opens the sandbox's run folder; -1 when it did not start within kSandboxStartMs.
int AwaitRunner(const SpawnedSandbox& spawned, const std::string& runFolder) {
    bool running =
        !ReadUntil(spawned.started, [](const std::string& s) { return !s.empty(); }).empty();
    return running ? OpenSandboxFolder(spawned.child, runFolder) : -1;
}

// Lets the runner go on; closes what the start needed.
void EndStart(SpawnedSandbox* spawned, bool go) {
    if (go)
        (void)!write(spawned->go, "1", 1);
    CloseAll({spawned->go, spawned->started});
    spawned->go = spawned->started = -1;
}

} // namespace

std::string ProbeSandbox(const ScriptLaunch& launch) {
    SpawnedSandbox spawned;
    std::string error, failure;
    if (!SpawnSandboxed(launch, {"--probe"}, &spawned, &error, &failure))
        return failure.empty() ? SandboxFailureLine(error) : failure;
    int folder = AwaitRunner(spawned, launch.runFolder);
    EndStart(&spawned, folder >= 0);
    if (folder < 0) {
        Signal(spawned.runnerPidFd, SIGKILL);
        kill(spawned.bwrap, SIGKILL);
    }
    int status = Reap(spawned.bwrap);
    EndRunner(spawned.runnerPidFd);
    if (folder < 0)
        DescribeFailedStart(spawned.errors, status, &error, &failure);
    CloseAll({spawned.runnerPidFd, folder, spawned.pipe, spawned.errors});
    if (folder < 0)
        return failure;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return "";
    return SandboxFailureLine("quobin-agent-run --probe: status " + std::to_string(status));
}

bool ScriptProcess::Start(const ScriptLaunch& launch, std::string* error,
                          std::string* sandboxFailure) {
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
    std::vector<std::string> args = {launch.archiveName};
    args.insert(args.end(), launch.flags.begin(), launch.flags.end());
    SpawnedSandbox spawned;
    if (!SpawnSandboxed(launch, args, &spawned, error, sandboxFailure))
        return false;
    // The process is there; the reader sees the sandbox finished and the runner started.
    int hostFolder = fcntl(launch.runFolderFd, F_DUPFD_CLOEXEC, 0);
    fcntl(spawned.pipe, F_SETFL, O_NONBLOCK);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_pid = spawned.bwrap;
        m_runnerPidFd = spawned.runnerPidFd;
        m_reaped = false;
        m_starting = true;
        m_stopping.store(false);
        m_running.store(true);
    }
    m_dropped = 0;
    m_dropping = false;
    m_reader = std::thread(&ScriptProcess::Read, this, spawned, launch.runFolder, launch.entry,
                           hostFolder);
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
        if (!m_reaped && m_starting) {
            // No script has run yet: nothing to finish.
            Signal(m_runnerPidFd, SIGKILL);
            kill(m_pid, SIGKILL);
        } else if (!m_reaped) {
            Signal(m_runnerPidFd, SIGTERM);
        }
    }
    auto start = std::chrono::steady_clock::now();
    if (!WaitReaped(kStopGraceMs)) {
        // Finalisers, long C calls and scripts that catch the stop do not end by themselves.
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_reaped) {
            Signal(m_runnerPidFd, SIGKILL);
            kill(m_pid, SIGKILL);
        }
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

void ScriptProcess::Read(SpawnedSandbox spawned, std::string runFolder, std::string entry,
                         int hostFolder) {
    const int pipeFd = spawned.pipe;
    const pid_t pid = spawned.bwrap;
    int sandboxFolder = AwaitRunner(spawned, runFolder);
    bool go = false;
    {
        // A stop that came while the sandbox was made has killed it, or does so now.
        std::lock_guard<std::mutex> hold(m_lock);
        go = sandboxFolder >= 0 && !m_stopping.load();
        m_starting = false;
        if (!go) {
            Signal(m_runnerPidFd, SIGKILL);
            kill(pid, SIGKILL);
        }
    }
    EndStart(&spawned, go);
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
    while (go) {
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
        {
            std::lock_guard<std::mutex> hold(m_lock);
            Signal(m_runnerPidFd, SIGKILL);
        }
        kill(pid, SIGKILL);
        m_output.log("run: the script's process sent unreadable data");
    }
    siginfo_t info{};
    while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    EndRunner(spawned.runnerPidFd); // the same descriptor as m_runnerPidFd, closed below
    int status = 0;
    {
        // Reaped under the lock, so that Stop never signals a number used again.
        std::lock_guard<std::mutex> hold(m_lock);
        waitpid(pid, &status, 0);
        m_reaped = true;
        m_pid = 0;
        if (m_runnerPidFd >= 0)
            close(m_runnerPidFd);
        m_runnerPidFd = -1;
        m_changed.notify_all();
    }
    close(pipeFd);
    std::string failedStart;
    if (!go && !m_stopping.load()) {
        std::string why;
        DescribeFailedStart(spawned.errors, status, &why, &failedStart);
        m_output.log("run: " + why);
    }
#ifdef QUOBIN_AGENT_ASAN
    // The sanitized runner keeps its error output: its reports show in the agent's.
    if (go) {
        std::string said = ReadErrorFile(spawned.errors, 1 << 20);
        if (!said.empty()) {
            m_output.log("run: the script's process said: " + said);
            std::fprintf(stderr, "%s", said.c_str());
        }
    }
#endif
    close(spawned.errors);
    // What the run left in its folder, before its end is told.
    if (sandboxFolder >= 0 && hostFolder >= 0)
        CopyRunFolderBack(sandboxFolder, hostFolder);
    CloseAll({sandboxFolder, hostFolder});
    // bwrap ends with the runner's status, 128 + the signal's number when a signal ended it.
    int signal = WIFSIGNALED(status)                              ? WTERMSIG(status)
                 : WIFEXITED(status) && WEXITSTATUS(status) > 128 ? WEXITSTATUS(status) - 128
                                                                  : 0;
    if (!failedStart.empty())
        Deliver(BuildLogMessage(0, entry, failedStart), entry);
    else if (broken)
        Deliver(BuildLogMessage(0, entry, "脚本进程发来无法读取的数据，已被结束"), entry);
    else if (go && signal != 0 && !m_stopping.load())
        Deliver(BuildLogMessage(0, entry, "脚本进程异常结束(信号 " + std::to_string(signal) + ")"),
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
