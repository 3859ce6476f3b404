#include "agent/core/confinement.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Landlock's interface, written out here so that older kernel headers do not hide newer rights.
constexpr uint32_t kLandlockCreateRulesetVersion = 1u << 0;
constexpr int kLandlockRulePathBeneath = 1;
constexpr uint64_t kFsRightsAbi1 = (1ull << 13) - 1; // execute .. make_sym
constexpr uint64_t kFsRefer = 1ull << 13;            // ABI 2
constexpr uint64_t kFsTruncate = 1ull << 14;         // ABI 3
constexpr uint64_t kFsIoctlDev = 1ull << 15;         // ABI 5
constexpr uint64_t kNetBindTcp = 1ull << 0;          // ABI 4
constexpr uint64_t kNetConnectTcp = 1ull << 1;
constexpr uint64_t kScopeAbstractUnixSocket = 1ull << 0; // ABI 6
constexpr uint64_t kScopeSignal = 1ull << 1;

struct LandlockRulesetAttr {
    uint64_t handledAccessFs;
    uint64_t handledAccessNet;
    uint64_t scoped;
};

struct __attribute__((packed)) LandlockPathBeneathAttr {
    uint64_t allowedAccess;
    int32_t parentFd;
};

std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool WriteProcFile(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return ok;
}

std::string MiB(size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

void SetLimits(const ConfinementOptions& options, Confinement* result) {
    auto limit = [&](int resource, rlim_t value, const char* name) {
        rlimit bound{value, value};
        if (setrlimit(resource, &bound) != 0) {
            result->problems.push_back(Reason(name));
            return false;
        }
        return true;
    };
    std::string said = "limits (";
    limit(RLIMIT_CORE, 0, "RLIMIT_CORE");
    limit(RLIMIT_NOFILE, 64, "RLIMIT_NOFILE");
    if (limit(RLIMIT_NPROC, 0, "RLIMIT_NPROC"))
        said += "processes 0";
    if (options.fileSizeBytes && limit(RLIMIT_FSIZE, options.fileSizeBytes, "RLIMIT_FSIZE")) {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the bound fails instead of ending the run
        said += ", file size " + MiB(options.fileSizeBytes);
    }
    if (options.addressSpaceBytes && limit(RLIMIT_AS, options.addressSpaceBytes, "RLIMIT_AS"))
        said += ", address space " + MiB(options.addressSpaceBytes);
    result->layers.push_back(said + ")");
}

// A network namespace of its own, with a mount namespace too when asked. Unprivileged users get
// them inside a user namespace that maps only their own ids.
bool EnterNamespaces(bool withMount, Confinement* result) {
    int flags = CLONE_NEWNET | (withMount ? CLONE_NEWNS : 0);
    if (unshare(flags) == 0) {
        result->layers.push_back(withMount ? "network and mount namespaces" : "network namespace");
        return true;
    }
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | flags) != 0) {
        result->problems.push_back(Reason("namespaces"));
        return false;
    }
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map",
                       std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map",
                       std::to_string(gid) + " " + std::to_string(gid) + " 1"))
        result->problems.push_back(Reason("user namespace ids"));
    result->layers.push_back(withMount ? "user, network and mount namespaces"
                                       : "user and network namespaces");
    return true;
}

// The same folder as seen through this process's (new) mount namespace, or -1.
int ReopenInOwnMounts(int folderFd) {
    char path[4096];
    std::string link = "/proc/self/fd/" + std::to_string(folderFd);
    ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
    if (n <= 0)
        return -1;
    path[n] = '\0';
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat before {
    }, after{};
    if (fd >= 0 && (fstat(folderFd, &before) != 0 || fstat(fd, &after) != 0 ||
                    before.st_dev != after.st_dev || before.st_ino != after.st_ino)) {
        close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

// Everything read-only but a detached copy of the run folder, which takes the folder's
// descriptor number.
bool ReadOnlyMounts(int runFolderFd, Confinement* result) {
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        result->problems.push_back(Reason("private mounts"));
        return false;
    }
    int own = ReopenInOwnMounts(runFolderFd);
    int tree =
        own < 0 ? -1 : open_tree(own, "", OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_EMPTY_PATH);
    if (own >= 0)
        close(own);
    if (tree < 0) {
        result->problems.push_back(Reason("run folder mount"));
        return false;
    }
    mount_attr attr{};
    attr.attr_set = MOUNT_ATTR_RDONLY;
    if (mount_setattr(AT_FDCWD, "/", AT_RECURSIVE, &attr, sizeof attr) != 0) {
        result->problems.push_back(Reason("read-only mounts"));
        close(tree);
        return false;
    }
    int folder = openat(tree, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(tree);
    if (folder < 0 || dup3(folder, runFolderFd, O_CLOEXEC) < 0) {
        result->problems.push_back(Reason("run folder"));
        if (folder >= 0)
            close(folder);
        return false;
    }
    close(folder);
    result->layers.push_back("read-only mounts but the run folder");
    return true;
}

bool RestrictWithLandlock(int abi, int runFolderFd, Confinement* result) {
    LandlockRulesetAttr attr{};
    attr.handledAccessFs = kFsRightsAbi1;
    if (abi >= 2)
        attr.handledAccessFs |= kFsRefer;
    if (abi >= 3)
        attr.handledAccessFs |= kFsTruncate;
    if (abi >= 5)
        attr.handledAccessFs |= kFsIoctlDev;
    size_t size = sizeof attr.handledAccessFs;
    if (abi >= 4) {
        attr.handledAccessNet = kNetBindTcp | kNetConnectTcp; // no TCP at all
        size += sizeof attr.handledAccessNet;
    }
    if (abi >= 6) {
        attr.scoped = kScopeAbstractUnixSocket | kScopeSignal; // nothing outside its domain
        size += sizeof attr.scoped;
    }
    int ruleset = int(syscall(SYS_landlock_create_ruleset, &attr, size, 0));
    if (ruleset < 0) {
        result->problems.push_back(Reason("Landlock"));
        return false;
    }
    LandlockPathBeneathAttr beneath{attr.handledAccessFs, runFolderFd};
    bool ok = syscall(SYS_landlock_add_rule, ruleset, kLandlockRulePathBeneath, &beneath, 0) == 0 &&
              syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    if (!ok)
        result->problems.push_back(Reason("Landlock"));
    close(ruleset);
    if (ok)
        result->layers.push_back(
            "Landlock ABI " + std::to_string(abi) + " (files only in the run folder" +
            (abi >= 4 ? std::string(", no TCP") : std::string()) +
            (abi >= 6 ? std::string(", no signals out") : std::string()) + ")");
    return ok;
}

void DropCapabilities(Confinement* result) {
    for (int cap = 0; cap <= 63; ++cap)
        prctl(PR_CAPBSET_DROP, cap, 0, 0, 0); // fails harmlessly without CAP_SETPCAP
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capset, &header, data) != 0)
        result->problems.push_back(Reason("capabilities"));
    else
        result->layers.push_back("no capabilities");
}

// The system-call filter: everything a script's process never needs that reaches beyond it.
bool InstallFilter(Confinement* result) {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) {
        result->problems.push_back("seccomp: cannot start a filter");
        return false;
    }
    // Another architecture's calls (int 0x80) would pass a filter written for this one.
    seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
    static const char* const kRefused[] = {
        // other processes and new ones
        "ptrace", "process_vm_readv", "process_vm_writev", "kcmp", "pidfd_open", "pidfd_getfd",
        "pidfd_send_signal", "fork", "vfork", "clone", "execve", "execveat",
        // the network and other ways out
        "socket", "io_uring_setup", "io_uring_enter", "io_uring_register",
        // namespaces, mounts and the file system's handles
        "unshare", "setns", "mount", "umount2", "pivot_root", "chroot", "open_tree", "move_mount",
        "fsopen", "fsmount", "fsconfig", "fspick", "mount_setattr", "open_by_handle_at",
        "name_to_handle_at", "quotactl", "quotactl_fd",
        // the kernel and the machine
        "kexec_load", "kexec_file_load", "bpf", "perf_event_open", "userfaultfd", "init_module",
        "finit_module", "delete_module", "reboot", "swapon", "swapoff", "acct", "iopl", "ioperm",
        "syslog", "settimeofday", "clock_settime", "adjtimex", "clock_adjtime", "sethostname",
        "setdomainname", "vhangup", "lookup_dcookie", "personality",
        // keys
        "keyctl", "add_key", "request_key"};
    bool ok = true;
    for (const char* name : kRefused) {
        int number = seccomp_syscall_resolve_name(name);
        if (number == __NR_SCMP_ERROR)
            continue; // not a call of this architecture
        ok &= seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), number, 0) == 0;
    }
    // clone3 says it does not exist, so that the C library falls back to clone, refused above.
    int clone3 = seccomp_syscall_resolve_name("clone3");
    if (clone3 != __NR_SCMP_ERROR)
        ok &= seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), clone3, 0) == 0;
    // Signals only to itself.
    const scmp_arg_cmp notSelf{0, SCMP_CMP_NE, scmp_datum_t(getpid()), 0};
    for (const char* name : {"kill", "tkill", "tgkill", "rt_sigqueueinfo", "rt_tgsigqueueinfo"})
        ok &= seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), seccomp_syscall_resolve_name(name), 1,
                               notSelf) == 0;
    // No typing into the terminal it came from.
    for (unsigned long request : {TIOCSTI, TIOCLINUX})
        ok &= seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ioctl), 1,
                               SCMP_A1(SCMP_CMP_MASKED_EQ, 0xFFFFFFFFu, request)) == 0;
    if (ok && seccomp_load(filter) != 0) {
        errno = EINVAL;
        ok = false;
    }
    seccomp_release(filter);
    if (!ok)
        result->problems.push_back("seccomp: the filter could not be installed");
    else
        result->layers.push_back("seccomp (no sockets, processes, programs or mounts)");
    return ok;
}

} // namespace

int LandlockAbi() {
    long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, kLandlockCreateRulesetVersion);
    return abi > 0 ? int(abi) : 0;
}

std::string Confinement::Describe() const {
    std::string text;
    for (const std::string& layer : layers)
        text += (text.empty() ? "" : ", ") + layer;
    if (!problems.empty()) {
        text += "; missing:";
        for (const std::string& problem : problems)
            text += " " + problem + ";";
        text.pop_back();
    }
    return text;
}

Confinement ConfineScriptProcess(int runFolderFd, const ConfinementOptions& options) {
    Confinement result;
    SetLimits(options, &result);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0)
        result.layers.push_back("no_new_privs");
    else
        result.problems.push_back(Reason("no_new_privs"));

    int abi = options.landlock ? LandlockAbi() : 0;
    if (options.landlock && abi == 0)
        result.problems.push_back("Landlock: not offered by this kernel");
    if (options.sandboxed) {
        result.layers.push_back("bubblewrap (namespaces of its own, read-only root but the run "
                                "folder, system-call allow-list)");
        result.noNetwork = result.noWrite = true;
        if (abi > 0)
            RestrictWithLandlock(abi, runFolderFd, &result);
        DropCapabilities(&result);
        if (options.seccomp)
            InstallFilter(&result);
        return result;
    }
    bool mountWay = abi == 0;
    bool spaces = options.namespaces && EnterNamespaces(mountWay, &result);
    result.noNetwork = spaces;
    if (mountWay)
        result.noWrite = spaces && ReadOnlyMounts(runFolderFd, &result);
    else
        result.noWrite = RestrictWithLandlock(abi, runFolderFd, &result);
    DropCapabilities(&result);
    if (options.seccomp && InstallFilter(&result))
        result.noNetwork = true;
    return result;
}
