#include "agent/core/run_child.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "agent/core/confinement.h"
#include "agent/core/device_api.h"
#include "agent/core/move_all.h"
#include "agent/core/packed_script.h"
#include "agent/core/run_channel.h"
#include "agent/core/script_runner.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUOBIN_RUN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUOBIN_RUN_ASAN 1
#endif
#endif

namespace {

void OnStop(int) {
    ScriptRunner::RequestStop();
}

// Writes one frame whole; a gone agent stops the script.
void Send(const RunFrame& frame) {
    std::string bytes = EncodeRunFrame(frame);
    if (!MoveAll(bytes.data(), bytes.size(),
                 [](const char* at, size_t left) { return write(kRunPipeFd, at, left); }))
        ScriptRunner::RequestStop();
}

void SendLine(int line, const std::string& file, const std::string& text) {
    Send({RunFrameKind::kLog, line, file, CutLogText(text)});
}

bool ReadArchive(std::string* bytes, std::string* error) {
    struct stat info {};
    if (fstat(kRunArchiveFd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = "无法读取程序包";
        return false;
    }
    if (uint64_t(info.st_size) > kMaxPackageBytes) {
        *error = "程序包过大";
        return false;
    }
    bytes->resize(size_t(info.st_size));
    bool whole = MoveAll(bytes->data(), bytes->size(),
                         [](char* at, size_t left) { return read(kRunArchiveFd, at, left); });
    close(kRunArchiveFd);
    if (!whole)
        *error = "无法读取程序包";
    return whole;
}

} // namespace

int RunChildMain(int argc, char** argv) {
    if (argc < 2)
        return kRunBadPackage;
    const std::string archiveName = argv[1];
    char byte = 1;
    bool go = write(kRunStartedFd, &byte, 1) == 1;
    close(kRunStartedFd);
    go = go && read(kRunGoFd, &byte, 1) == 1;
    close(kRunGoFd);
    if (!go)
        _exit(kRunRefused);
    if (archiveName == kProbeFlag)
        _exit(0); // the sandbox stands and this program starts in it
    // Its error output was bwrap's; nothing of the script's goes there (a sanitizer's report
    // does: the agent passes it on).
#ifndef QUOBIN_RUN_ASAN
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0 && quiet != STDERR_FILENO) {
        dup2(quiet, STDERR_FILENO);
        close(quiet);
    }
#endif
    ConfinementOptions options;
    options.sandboxed = true;
    std::string workPath;
    for (int i = 2; i < argc; ++i) {
        std::string flag = argv[i];
        options.landlock &= flag != "--no-landlock";
        options.namespaces &= flag != "--no-namespaces";
        options.seccomp &= flag != "--no-seccomp";
        if (flag.rfind(kWorkPathFlag, 0) == 0)
            workPath = flag.substr(sizeof kWorkPathFlag - 1);
    }
    // The agent going away takes this process with it.
    pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(kRunRefused);
    struct sigaction stop {};
    stop.sa_handler = OnStop; // no SA_RESTART: a blocked write or wait returns at once
    sigaction(SIGTERM, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    close_range(kRunArchiveFd + 1, ~0u, 0);
    // The sandbox's run folder, at the path the agent named.
    int folder = workPath.empty() ? -1 : open(workPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || (folder != kRunFolderFd && dup3(folder, kRunFolderFd, O_CLOEXEC) < 0)) {
        SendLine(1, archiveName, "无法打开运行文件夹");
        _exit(kRunRefused);
    }
    if (folder != kRunFolderFd)
        close(folder);
    tzset(); // read the local time zone while the file is still readable
    PrepareDeviceApi();

#ifndef QUOBIN_RUN_ASAN
    options.addressSpaceBytes = kRunAddressSpaceBytes; // the sanitizer reserves far more
#endif
    options.fileSizeBytes = kRunFileSizeBytes;
    Confinement confinement = ConfineScriptProcess(kRunFolderFd, options);
    Send({RunFrameKind::kConfinement, 0, "", confinement.Describe()});
    if (!confinement.Enough()) {
        SendLine(1, archiveName,
                 "无法隔离脚本进程(" + confinement.Describe() + ")，为安全起见不运行脚本");
        _exit(kRunRefused);
    }

    int status = 0;
    try {
        std::string archive, error;
        PackedScript script;
        if (!ReadArchive(&archive, &error) ||
            !LoadPackedScript(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(),
                              &script, &error)) {
            SendLine(1, archiveName, error);
            status = kRunBadPackage;
        } else {
            std::string().swap(archive);
            ScriptRunner runner(SendLine);
            runner.Run(std::move(script), kRunFolderFd, workPath);
        }
    } catch (const std::bad_alloc&) {
        SendLine(1, archiveName, "not enough memory");
    }
    // No clean-up at exit: the process ends here, with what it holds.
    _exit(status);
}
