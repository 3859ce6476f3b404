#include "base/app_paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_util.h"

namespace {

struct Folders {
    std::string program; // ends with "/"
    std::string app;     // ends with "/"
};

std::mutex& FoldersLock() {
    static std::mutex* lock = new std::mutex; // never destroyed: read from detached threads
    return *lock;
}

Folders& TheFolders() {
    static Folders* folders = new Folders;
    return *folders;
}

Folders Current() {
    std::lock_guard<std::mutex> guard(FoldersLock());
    return TheFolders();
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder;
}

bool IsWritableFolder(const std::string& folder) {
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// mkdir -p for an absolute folder.
bool MakeFolders(const std::string& folder) {
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        std::string prefix = folder.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return IsDirectory(folder);
}

void EnsureFolder(const std::string& folder) {
    if (!IsDirectory(folder))
        ::mkdir(folder.c_str(), 0777);
}

} // namespace

std::string GetExecutableFolder() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return std::string();
    std::string exe(buffer, static_cast<size_t>(n));
    size_t cut = exe.rfind('/');
    return cut == std::string::npos ? std::string() : exe.substr(0, cut + 1);
}

bool IsBuildProgramFolder(const std::string& folder) {
#ifdef QUOBIN_BUILD_PROGRAM_DIR
    char* built = ::realpath(QUOBIN_BUILD_PROGRAM_DIR, nullptr);
    char* given = folder.empty() ? nullptr : ::realpath(folder.c_str(), nullptr);
    bool same = built && given && std::string(built) == given;
    std::free(built);
    std::free(given);
    return same;
#else
    (void)folder;
    return false;
#endif
}

bool InitAppPaths(const std::string& programFolder) {
    Folders folders;
    folders.program = WithSlash(programFolder.empty() ? GetExecutableFolder() : programFolder);
    // Writable is not enough: root may write into an installed program's folder.
    bool laidOut = !programFolder.empty() || IsBuildProgramFolder(folders.program);
    bool writable = laidOut && IsWritableFolder(folders.program);
    folders.app = folders.program;
    if (!writable) {
        std::string data = GetLocalAppDataPath() + "/quobin";
        writable = MakeFolders(data) && IsWritableFolder(data);
        folders.app = WithSlash(data);
    }
    std::lock_guard<std::mutex> guard(FoldersLock());
    TheFolders() = folders;
    return writable;
}

std::string GetProgramPath() {
    return Current().program;
}
std::string GetAppPath() {
    return Current().app;
}
std::string GetCfgFile() {
    return Current().app + "cfg.xml";
}
std::string GetScriptApkFile() {
    return Current().program + "apk/script.apk";
}
std::string GetAppApkFile() {
    return Current().program + "apk/app.apk";
}
std::string GetTmpPath() {
    return Current().app + "tmp";
}
std::string GetJrePath() {
    return Current().program + "jre";
}
std::string GetSnapshotPath() {
    return Current().app + "snapshot/";
}

std::string GetDbgPath() {
    std::string folder = Current().app + "dbg/";
    EnsureFolder(folder);
    return folder;
}

std::string GetDictPath() {
    std::string folder = Current().app + "dict/";
    EnsureFolder(folder);
    return folder;
}
