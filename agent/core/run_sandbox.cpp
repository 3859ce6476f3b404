#include "agent/core/run_sandbox.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/prctl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the runner does: the loader and the C library starting it, reading its package, running
// Lua, reading and writing its run folder, talking to the agent over its pipe, and putting up
// its own inner walls (limits, Landlock, a second filter).
const char* const kAllowed[] = {
    // the program starting (bwrap's execve of the runner is the filter's first call)
    "execve", "arch_prctl", "set_tid_address", "set_robust_list", "rseq", "brk", "mmap", "munmap",
    "mprotect", "mremap", "madvise", "getrandom", "uname", "exit", "exit_group", "futex",
    "restart_syscall",
    // descriptors and files (everything but the run folder is read-only)
    "read", "write", "readv", "writev", "pread64", "pwrite64", "close", "close_range", "lseek",
    "dup", "dup2", "dup3", "fcntl", "open", "openat", "stat", "fstat", "lstat", "newfstatat",
    "statx", "access", "faccessat", "faccessat2", "readlink", "readlinkat", "getcwd", "getdents64",
    "mkdir", "mkdirat", "unlink", "unlinkat", "rename", "renameat", "renameat2", "ftruncate",
    "fsync", "fdatasync", "fadvise64", "statfs", "fstatfs", "umask", "poll", "ppoll", "select",
    "pselect6",
    // time
    "clock_gettime", "clock_getres", "gettimeofday", "time", "nanosleep", "clock_nanosleep",
    "sched_yield",
    // signals (only this process's own: alone in its pid namespace)
    "rt_sigaction", "rt_sigprocmask", "rt_sigreturn", "sigaltstack", "rt_sigpending",
    "rt_sigtimedwait", "rt_sigsuspend",
    // who it is
    "getpid", "gettid", "getppid", "getuid", "geteuid", "getgid", "getegid", "getgroups", "getpgrp",
    "getpgid", "getsid", "getrlimit", "getrusage", "times", "sysinfo", "capget",
    // its inner walls: they only take away
    "setrlimit", "capset", "seccomp", "landlock_create_ruleset", "landlock_add_rule",
    "landlock_restrict_self"};

// Calls no script's process has business with: the process is ended on the spot.
const char* const kKilled[] = {"ptrace",
                               "process_vm_readv",
                               "process_vm_writev",
                               "kexec_load",
                               "kexec_file_load",
                               "mount",
                               "umount2",
                               "pivot_root",
                               "chroot",
                               "fsopen",
                               "fsmount",
                               "fsconfig",
                               "fspick",
                               "move_mount",
                               "open_tree",
                               "mount_setattr",
                               "bpf",
                               "perf_event_open",
                               "init_module",
                               "finit_module",
                               "delete_module",
                               "reboot",
                               "swapon",
                               "swapoff",
                               "iopl",
                               "ioperm",
                               "open_by_handle_at",
                               "userfaultfd",
                               "add_key",
                               "request_key",
                               "keyctl",
                               "setns",
                               "acct"};

// prctl's options the runner uses; clearing the parent-death signal is not one of them.
const int kPrctlAllowed[] = {PR_SET_NO_NEW_PRIVS, PR_GET_NO_NEW_PRIVS, PR_CAPBSET_DROP,
                             PR_CAPBSET_READ,     PR_CAP_AMBIENT,      PR_SET_SECCOMP,
                             PR_GET_SECCOMP,      PR_GET_DUMPABLE,     PR_GET_PDEATHSIG};

bool Add(scmp_filter_ctx filter, uint32_t action, const char* name, unsigned count = 0,
         scmp_arg_cmp a = {}, scmp_arg_cmp b = {}) {
    int number = seccomp_syscall_resolve_name(name);
    if (number == __NR_SCMP_ERROR)
        return true; // not a call of this architecture
    if (count == 0)
        return seccomp_rule_add(filter, action, number, 0) == 0;
    if (count == 1)
        return seccomp_rule_add(filter, action, number, 1, a) == 0;
    return seccomp_rule_add(filter, action, number, 2, a, b) == 0;
}

// Argument number `arg` equals value.
scmp_arg_cmp Equals(unsigned arg, scmp_datum_t value) {
    scmp_arg_cmp compare{};
    compare.arg = arg;
    compare.op = SCMP_CMP_EQ;
    compare.datum_a = value;
    return compare;
}

bool AddRules(scmp_filter_ctx filter) {
    bool ok = true;
    for (const char* name : kAllowed)
        ok &= Add(filter, SCMP_ACT_ALLOW, name);
    for (const char* name : kKilled)
        ok &= Add(filter, SCMP_ACT_KILL_PROCESS, name);
    // Limits only of itself.
    ok &= Add(filter, SCMP_ACT_ALLOW, "prlimit64", 1, Equals(0, 0));
    ok &= Add(filter, SCMP_ACT_ALLOW, "sched_getaffinity", 1, Equals(0, 0));
    // Signals only to itself: pid 1 of its namespace (0: its own group, which is itself).
    for (scmp_datum_t self : {0, 1}) {
        ok &= Add(filter, SCMP_ACT_ALLOW, "kill", 1, Equals(0, self));
        ok &= Add(filter, SCMP_ACT_ALLOW, "tgkill", 1, Equals(0, self));
    }
    ok &= Add(filter, SCMP_ACT_ALLOW, "tkill", 1, Equals(0, 1));
    for (int option : kPrctlAllowed)
        ok &= Add(filter, SCMP_ACT_ALLOW, "prctl", 1, Equals(0, scmp_datum_t(option)));
    ok &= Add(filter, SCMP_ACT_ALLOW, "prctl", 2, Equals(0, PR_SET_PDEATHSIG),
              Equals(1, SIGKILL));
    // No new threads or processes; clone3 says it does not exist, so that the C library falls
    // back to clone, refused.
    ok &= Add(filter, SCMP_ACT_ERRNO(ENOSYS), "clone3");
    return ok;
}

} // namespace

bool BuildRunFilter(std::string* program, std::string* error) {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter) {
        *error = "seccomp_init";
        return false;
    }
    // Another architecture's calls (int 0x80) would pass a filter written for this one.
    seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
    bool ok = AddRules(filter);
    int fd = ok ? memfd_create("quobin-run-filter", MFD_CLOEXEC) : -1;
    if (!ok)
        *error = "seccomp_rule_add";
    else if (fd < 0)
        *error = std::string("memfd_create: ") + std::strerror(errno);
    else if (int failed = seccomp_export_bpf(filter, fd); failed != 0)
        *error = std::string("seccomp_export_bpf: ") + std::strerror(-failed);
    seccomp_release(filter);
    if (fd >= 0 && error->empty()) {
        off_t size = lseek(fd, 0, SEEK_END);
        program->assign(size > 0 ? size_t(size) : 0, '\0');
        if (size <= 0 || pread(fd, program->data(), program->size(), 0) != size)
            *error = "seccomp_export_bpf: nothing written";
    }
    if (fd >= 0)
        close(fd);
    return error->empty();
}

std::string FindBubblewrap(const std::string& configured) {
    auto runnable = [](const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
               access(path.c_str(), X_OK) == 0;
    };
    if (!configured.empty())
        return runnable(configured) ? configured : "";
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= folders.size();) {
        size_t end = folders.find(':', at);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(at, end - at);
        if (!folder.empty() && folder[0] == '/' && runnable(folder + "/bwrap"))
            return folder + "/bwrap";
        at = end + 1;
    }
    return "";
}

std::vector<std::string> SandboxArguments(const SandboxPlan& plan) {
    std::vector<std::string> args = {
        plan.bubblewrap, "--unshare-all", "--unshare-user", "--uid", std::to_string(kSandboxId),
        "--gid", std::to_string(kSandboxId), "--hostname", "quobin-run", "--die-with-parent",
        "--new-session", "--as-pid-1", "--cap-drop", "ALL", "--clearenv",
        // the system's programs and libraries, read-only, and its loader's links
        "--ro-bind", "/usr", "/usr"};
    for (const char* link : {"/lib", "/lib64", "/lib32", "/libx32", "/bin", "/sbin"}) {
        char target[4096];
        ssize_t n = readlink(link, target, sizeof target - 1);
        if (n > 0) {
            target[n] = '\0';
            args.insert(args.end(), {"--symlink", target, link});
        } else if (struct stat info{}; lstat(link, &info) == 0 && S_ISDIR(info.st_mode)) {
            args.insert(args.end(), {"--ro-bind", link, link});
        }
    }
    // The loader's cache and the local time zone, read before the script runs.
    args.insert(args.end(), {"--ro-bind-try",
                             "/etc/ld.so.cache",
                             "/etc/ld.so.cache",
                             "--ro-bind-try",
                             "/etc/localtime",
                             "/etc/localtime",
                             "--ro-bind",
                             plan.runner,
                             plan.runner,
                             "--proc",
                             "/proc",
                             "--dev",
                             "/dev",
                             "--remount-ro",
                             "/dev",
                             "--size",
                             std::to_string(kRunFolderBytes),
                             "--perms",
                             "0700",
                             "--tmpfs",
                             plan.workPath});
    for (const auto& [fd, name] : plan.files)
        args.insert(args.end(),
                    {"--perms", "0600", "--file", std::to_string(fd), plan.workPath + "/" + name});
    args.insert(args.end(), {"--remount-ro", "/", "--chdir", plan.workPath});
    for (const std::string& variable : plan.environment) {
        size_t equals = variable.find('=');
        args.insert(args.end(),
                    {"--setenv", variable.substr(0, equals), variable.substr(equals + 1)});
    }
    args.insert(args.end(), {"--seccomp", std::to_string(plan.filterFd), "--info-fd",
                             std::to_string(plan.infoFd), "--", plan.runner});
    args.insert(args.end(), plan.runnerArgs.begin(), plan.runnerArgs.end());
    return args;
}

std::string NoBubblewrapLine() {
    return "替身设备无法运行脚本：未找到 bubblewrap (bwrap)，请安装 Debian 软件包 bubblewrap";
}

std::string NoFilterLine(const std::string& reason) {
    return "替身设备无法运行脚本：无法生成系统调用过滤器(" + reason +
           ")，请安装 Debian 软件包 libseccomp2";
}

std::string SandboxFailureLine(const std::string& bubblewrapError) {
    std::string said = bubblewrapError;
    while (!said.empty() && (said.back() == '\n' || said.back() == ' '))
        said.pop_back();
    if (said.size() > 300)
        said = said.substr(0, 300) + "...";
    for (char& c : said)
        if (uint8_t(c) < 0x20)
            c = ' ';
    bool namespaces = said.find("namespace") != std::string::npos ||
                      said.find("uid map") != std::string::npos ||
                      said.find("unshare") != std::string::npos ||
                      said.find("Operation not permitted") != std::string::npos;
    if (namespaces)
        return "替身设备无法运行脚本：bubblewrap 无法建立沙箱，本机不允许创建用户命名空间(" + said +
               ")。请以管理员身份允许非特权用户命名空间：sysctl -w "
               "kernel.unprivileged_userns_clone=1 (Ubuntu 另需 sysctl -w "
               "kernel.apparmor_restrict_unprivileged_userns=0)";
    return "替身设备无法运行脚本：bubblewrap 无法建立沙箱(" +
           (said.empty() ? std::string("未说明原因") : said) +
           ")，请确认已安装 Debian 软件包 bubblewrap 且本机允许用户命名空间";
}

int ParseSandboxPid(const std::string& info) {
    size_t at = info.find("\"child-pid\"");
    if (at == std::string::npos)
        return 0;
    at = info.find(':', at);
    if (at == std::string::npos)
        return 0;
    ++at;
    while (at < info.size() && info[at] == ' ')
        ++at;
    long pid = 0;
    for (; at < info.size() && info[at] >= '0' && info[at] <= '9'; ++at) {
        pid = pid * 10 + (info[at] - '0');
        if (pid > 1 << 30)
            return 0;
    }
    return int(pid);
}

namespace {

struct CopyBudget {
    size_t bytes = kRunFolderBytes;
    size_t entries = kRunFolderEntries;
};

bool CopyFile(int from, int to, const char* name, off_t size, CopyBudget* budget) {
    if (size < 0 || size_t(size) > budget->bytes)
        return false;
    int in = openat(from, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info {};
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(in);
        return false;
    }
    unlinkat(to, name, 0);
    int out = openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    char buffer[1 << 16];
    bool ok = out >= 0;
    while (ok) {
        ssize_t n = read(in, buffer, std::min(sizeof buffer, budget->bytes));
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = write(out, buffer, size_t(n)) == n;
        budget->bytes -= size_t(n);
    }
    close(in);
    if (out >= 0)
        close(out);
    return ok;
}

void CopyFolder(int from, int to, int depth, CopyBudget* budget) {
    int listing = dup(from);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            close(listing);
        return;
    }
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, ".."))
            continue;
        if (budget->entries == 0)
            break;
        --budget->entries;
        struct stat info {};
        if (fstatat(from, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode)) {
            CopyFile(from, to, name, info.st_size, budget);
        } else if (S_ISDIR(info.st_mode) && depth < kRunFolderDepth) {
            mkdirat(to, name, 0700);
            int inner = openat(from, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            int target = openat(to, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0 && target >= 0)
                CopyFolder(inner, target, depth + 1, budget);
            if (inner >= 0)
                close(inner);
            if (target >= 0)
                close(target);
        }
    }
    closedir(dir);
}

} // namespace

void CopyRunFolderBack(int from, int to) {
    CopyBudget budget;
    CopyFolder(from, to, 0, &budget);
}
