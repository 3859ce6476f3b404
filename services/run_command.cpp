#include "services/run_command.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/app_paths.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollSliceMs = 20; // used only when pidfd is unavailable

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// A name without "/" is looked up in the child's PATH, so a PATH given only to the child counts.
std::string ResolveProgram(const std::string& program, const Environment& env) {
    if (program.find('/') != std::string::npos)
        return program;
    bool found = false;
    std::string path = GetEnvironmentValue(env, "PATH", &found);
    if (!found)
        path = "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string folder = path.substr(start, end - start);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        if (IsExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    return std::string();
}

std::vector<char*> CStrings(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (const std::string& s : strings)
        out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// Default handling for every signal, whatever this process ignores or blocks, plus the flags
// given.
void SetDefaultSignals(posix_spawnattr_t* attr, short flags) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(attr, &none);
    posix_spawnattr_setsigdefault(attr, &all);
    posix_spawnattr_setflags(attr, flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// Starts the program found at `resolved` with its arguments and environment, as the actions and
// attributes say, then destroys both; posix_spawn's result, the new process in *pid.
// The program's argument vector: its name as given, then its arguments.
std::vector<std::string> ArgumentVector(const std::string& program,
                                        const std::vector<std::string>& args) {
    std::vector<std::string> argv;
    argv.reserve(args.size() + 1);
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

int SpawnPrepared(const std::string& resolved, const std::string& program,
                  const std::vector<std::string>& args, const Environment& env,
                  posix_spawn_file_actions_t* actions, posix_spawnattr_t* attr, pid_t* pid) {
    std::vector<std::string> argv = ArgumentVector(program, args);
    std::vector<char*> cArgv = CStrings(argv);
    std::vector<char*> cEnv = CStrings(env);
    int rc = ::posix_spawn(pid, resolved.c_str(), actions, attr, cArgv.data(), cEnv.data());
    posix_spawn_file_actions_destroy(actions);
    posix_spawnattr_destroy(attr);
    return rc;
}

// In the child of a fork: a new session, then a child of its own that runs the program with
// /dev/null as its standard files, no other file open, and every signal as a new program has it.
// Reports an errno through `failure` when the program does not start.
[[noreturn]] void StartGrandchild(const char* path, char* const* argv, char* const* envp, int nullIn,
                                  int nullOut, int failure) {
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild != 0) {
        if (grandchild < 0) {
            int error = errno;
            (void)!::write(failure, &error, sizeof error);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::dup2(nullIn, 0);
    ::dup2(nullOut, 1);
    ::dup2(nullOut, 2);
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0)
#endif
        for (int fd = 3; fd < 4096; ++fd)
            if (fd != failure)
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        ::sigaction(sig, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(path, argv, envp);
    int error = errno;
    (void)!::write(failure, &error, sizeof error);
    ::_exit(127);
}

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    return -1;
#endif
}

void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Reads what the pipe holds without blocking; false once it reports end of file.
bool DrainPipe(int fd, std::string* output) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            output->append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0; // 0: end of file; EAGAIN: nothing more for now
    }
}

void SetStatus(int status, CommandResult* result) {
    if (WIFEXITED(status)) {
        result->outcome = RunOutcome::Exited;
        result->exitCode = WEXITSTATUS(status);
    } else {
        result->outcome = RunOutcome::Signalled;
        result->exitCode = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
}

pid_t WaitPid(pid_t pid, int* status, int flags) {
    pid_t r;
    do {
        r = ::waitpid(pid, status, flags);
    } while (r < 0 && errno == EINTR);
    return r;
}

// Drains the pipe until the child ends or the deadline passes. Output is read while waiting,
// so a child that prints more than the pipe holds never blocks. A grandchild that keeps the
// pipe open does not keep us waiting once the child itself has ended.
void Supervise(pid_t pid, int readFd, unsigned timeLimitMs, CommandResult* result) {
    int pidFd = OpenPidFd(pid);
    bool pipeOpen = true;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs);
    int status = 0;
    for (;;) {
        if (WaitPid(pid, &status, WNOHANG) == pid) {
            if (pipeOpen)
                DrainPipe(readFd, &result->output);
            SetStatus(status, result);
            break;
        }
        int waitMs = -1;
        if (timeLimitMs > 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                ::kill(-pid, SIGKILL);
                WaitPid(pid, &status, 0);
                if (pipeOpen)
                    DrainPipe(readFd, &result->output);
                result->outcome = RunOutcome::TimedOut;
                result->exitCode = -1;
                break;
            }
            waitMs = static_cast<int>(left.count()) + 1;
        }
        if (pidFd < 0 && (waitMs < 0 || waitMs > kPollSliceMs))
            waitMs = kPollSliceMs;
        struct pollfd fds[2];
        nfds_t count = 0;
        if (pipeOpen)
            fds[count++] = {readFd, POLLIN, 0};
        if (pidFd >= 0)
            fds[count++] = {pidFd, POLLIN, 0};
        int ready = ::poll(count ? fds : nullptr, count, waitMs); // no fds: a timed sleep
        if (ready > 0 && pipeOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            pipeOpen = DrainPipe(readFd, &result->output);
    }
    CloseFd(pidFd);
}

} // namespace

Environment CurrentEnvironment() {
    Environment env;
    for (char** e = environ; e && *e; ++e)
        env.emplace_back(*e);
    return env;
}

std::string GetEnvironmentValue(const Environment& env, const std::string& name, bool* found) {
    std::string prefix = name + "=";
    for (const std::string& entry : env) {
        if (entry.compare(0, prefix.size(), prefix) == 0) {
            if (found)
                *found = true;
            return entry.substr(prefix.size());
        }
    }
    if (found)
        *found = false;
    return std::string();
}

void SetEnvironmentValue(Environment* env, const std::string& name, const std::string& value) {
    std::string prefix = name + "=";
    for (std::string& entry : *env) {
        if (entry.compare(0, prefix.size(), prefix) == 0) {
            entry = prefix + value;
            return;
        }
    }
    env->push_back(prefix + value);
}

Environment PrependJrePath(Environment env) {
    std::string jre = GetJrePath();
    if (jre.empty())
        return env;
    bool found = false;
    std::string old = GetEnvironmentValue(env, "PATH", &found);
    std::string path = jre + "/bin:" + jre + "/lib";
    if (found && !old.empty())
        path += ":" + old;
    SetEnvironmentValue(&env, "PATH", path);
    return env;
}

CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args,
                         const CommandOptions& options) {
    CommandResult result;
    Environment inherited;
    const Environment& env =
        options.environment ? *options.environment : (inherited = CurrentEnvironment());
    std::string resolved = ResolveProgram(program, env);
    if (resolved.empty()) {
        result.error = ENOENT;
        return result;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.error = errno;
        return result;
    }
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    // Its own process group, so a time-out also ends what the program started; default signal
    // handling, whatever this process ignores.
    posix_spawnattr_setpgroup(&attr, 0);
    SetDefaultSignals(&attr, POSIX_SPAWN_SETPGROUP);

    pid_t pid = 0;
    int rc = SpawnPrepared(resolved, program, args, env, &actions, &attr, &pid);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        result.error = rc;
        return result;
    }
    result.pid = pid;
    Supervise(pid, pipeFds[0], options.timeLimitMs, &result);
    ::close(pipeFds[0]);
    return result;
}

pid_t RunCommandCapture(int* exitCode, const std::vector<std::string>& args,
                        const std::string& program, std::string* output, unsigned timeLimitMs,
                        const Environment* environment) {
    CommandOptions options;
    options.timeLimitMs = timeLimitMs;
    options.environment = environment;
    CommandResult result = RunCommand(program, args, options);
    if (result.outcome == RunOutcome::StartFailed)
        return 0;
    if (exitCode)
        *exitCode = result.exitCode;
    if (result.outcome == RunOutcome::TimedOut)
        return 0;
    if (output)
        output->append(result.output);
    return result.pid;
}

bool SpawnDetached(const std::string& program, const std::vector<std::string>& args) {
    Environment env = CurrentEnvironment();
    std::string resolved = ResolveProgram(program, env);
    if (resolved.empty())
        return false;
    std::vector<std::string> argv = ArgumentVector(program, args);
    std::vector<char*> cArgv = CStrings(argv);
    std::vector<char*> cEnv = CStrings(env);
    // The program's grandparent, this process, waits only for its parent, which ends at once: the
    // program itself belongs to init, which reaps it, and nothing here waits for it.
    int nullIn = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int nullOut = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int failure[2] = {-1, -1}; // the grandchild's errno when it could not start the program
    if (nullIn < 0 || nullOut < 0 || ::pipe2(failure, O_CLOEXEC) != 0) {
        CloseFd(nullIn);
        CloseFd(nullOut);
        return false;
    }
    pid_t child = ::fork();
    if (child == 0) // only async-signal-safe calls from here on
        StartGrandchild(resolved.c_str(), cArgv.data(), cEnv.data(), nullIn, nullOut, failure[1]);
    CloseFd(failure[1]);
    CloseFd(nullIn);
    CloseFd(nullOut);
    bool started = false;
    if (child > 0) {
        int status = 0;
        WaitPid(child, &status, 0);
        int error = 0;
        ssize_t got;
        do
            got = ::read(failure[0], &error, sizeof error);
        while (got < 0 && errno == EINTR);
        started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
    }
    CloseFd(failure[0]);
    return started;
}
