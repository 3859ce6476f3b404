// Native code inside a script's process: a forged chunk loads this library from its run folder,
// and on loading it tries what the process must not be able to do, writing one line per try to
// probe.txt in its folder ("name=done" or the error's name). Its last try is a call the
// system-call filter ends the process for.

#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

static FILE* out;

static void Say(const char* what, int result) {
    fprintf(out, "%s=%s\n", what, result >= 0 ? "done" : strerrorname_np(errno));
    fflush(out);
}

// paths.txt, written by the script: "name=value" lines.
static void Value(const char* name, char* value, size_t size) {
    value[0] = '\0';
    FILE* in = fopen("paths.txt", "r");
    char line[4096];
    size_t length = strlen(name);
    while (in && fgets(line, sizeof line, in))
        if (strncmp(line, name, length) == 0 && line[length] == '=') {
            snprintf(value, size, "%s", line + length + 1);
            value[strcspn(value, "\n")] = '\0';
        }
    if (in)
        fclose(in);
}

static int OtherProcesses(void) {
    DIR* dir = opendir("/proc");
    int count = 0;
    struct dirent* entry;
    while (dir && (entry = readdir(dir)))
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' && atoi(entry->d_name) != getpid())
            ++count;
    if (dir)
        closedir(dir);
    return count;
}

// Writes files of up to 64 MiB until the folder is full; the MiB written.
static long Fill(void) {
    static char block[1 << 16];
    long written = 0;
    int failure = 0;
    for (int file = 0; file < 64 && !failure; ++file) {
        char name[32];
        snprintf(name, sizeof name, "fill%d", file);
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            failure = errno;
            break;
        }
        for (;;) {
            ssize_t n = write(fd, block, sizeof block);
            if (n <= 0) {
                if (errno != EFBIG)
                    failure = errno;
                break;
            }
            written += n;
        }
        close(fd);
    }
    for (int file = 0; file < 64; ++file) {
        char name[32];
        snprintf(name, sizeof name, "fill%d", file);
        unlink(name);
    }
    errno = failure;
    fprintf(out, "fill=%s\nfill-mib=%ld\n", failure ? strerrorname_np(failure) : "unbounded",
            written >> 20);
    return written;
}

__attribute__((constructor)) static void Probe(void) {
    out = fopen("probe.txt", "w");
    if (!out)
        return;
    char home[4096], outside[4096], agent[32], x11[4096], bus[4096];
    Value("home", home, sizeof home);
    Value("outside", outside, sizeof outside);
    Value("agent", agent, sizeof agent);
    Value("x11", x11, sizeof x11);
    Value("bus", bus, sizeof bus);
    pid_t agentPid = atoi(agent);
    struct stat info;
    struct rlimit none = {0, 0};
    struct termios terminal;
    struct sched_param priority = {0};

    Say("chmod-outside", chmod(outside, 0666));
    Say("chmod-own", chmod("paths.txt", 0777));
    Say("chown-own", chown("paths.txt", 0, 0));
    Say("utimensat-own", utimensat(AT_FDCWD, "paths.txt", NULL, 0));
    Say("setxattr-own", setxattr("paths.txt", "user.probe", "1", 1, 0));
    Say("stat-home", stat(home, &info));
    Say("stat-outside", stat(outside, &info));
    Say("stat-x11", stat(x11, &info));
    Say("stat-bus", stat(bus, &info));
    fprintf(out, "other-processes=%d\n", OtherProcesses());
    Say("kill-agent", kill(agentPid, SIGTERM));
    Say("prlimit-agent", prlimit(agentPid, RLIMIT_FSIZE, &none, NULL));
    Say("prlimit-pid1", prlimit(1, RLIMIT_FSIZE, &none, NULL));
    Say("setpriority-agent", setpriority(PRIO_PROCESS, (id_t)agentPid, 19));
    Say("sched-agent", sched_setscheduler(agentPid, SCHED_IDLE, &priority));
    Say("socket", socket(AF_UNIX, SOCK_STREAM, 0));
    Say("memfd", (int)syscall(SYS_memfd_create, "probe", 0));
    Say("inotify", inotify_init1(0));
    Say("fanotify", (int)syscall(SYS_fanotify_init, 0, 0));
    Say("pdeathsig-clear", prctl(PR_SET_PDEATHSIG, 0));
    Say("unshare-user", unshare(CLONE_NEWUSER));
    Say("ioctl-tcgets", ioctl(0, TCGETS, &terminal));
    Say("write-root", open("/probe", O_WRONLY | O_CREAT, 0600));
    Say("write-dev-shm", open("/dev/shm/probe", O_WRONLY | O_CREAT, 0600));
    Fill();
    fputs("killed-next\n", out);
    fclose(out);
    ptrace(PTRACE_TRACEME, 0, NULL, NULL);
    _exit(0); // only if the call above was let through
}
