#include "device/core/adb_emulators.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <limits.h>
#include <unistd.h>

namespace {

std::string LastComponent(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsProcessFolder(const char* name) {
    if (*name == '\0') {
        return false;
    }
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

const EmulatorTable& DefaultEmulatorTable() {
    static const EmulatorTable table = {
        {"qemu-system-i386.exe", {5555}},
        {"TBoxHeadless.exe", {5555, 5556}},
        {"NoxVMHandle.exe", {62001, 62025, 62026}},
        {"NemuHeadless.exe", {7555}},
        {"MEmuHeadless.exe", {21503, 21513, 21523}},
        {"HD-Player.exe", {5555}},
    };
    return table;
}

std::vector<std::string> ProcessNames(const std::string& procRoot, const std::string& pid) {
    std::vector<std::string> names;
    const std::string folder = procRoot + "/" + pid;
    char target[PATH_MAX];
    ssize_t n = readlink((folder + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string exe(target, static_cast<size_t>(n));
        // A replaced executable reads "<path> (deleted)".
        const std::string deleted = " (deleted)";
        if (exe.size() > deleted.size() &&
            exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0) {
            exe.erase(exe.size() - deleted.size());
        }
        names.push_back(LastComponent(exe));
    }
    std::ifstream cmdline(folder + "/cmdline", std::ios::binary);
    std::string argv0;
    std::getline(cmdline, argv0, '\0');
    if (!argv0.empty()) {
        std::string name = LastComponent(argv0);
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    return names;
}

bool FindRunningEmulators(const std::string& procRoot, const EmulatorTable& table,
                          std::vector<std::vector<int>>* found) {
    found->clear();
    DIR* dir = opendir(procRoot.c_str());
    if (dir == nullptr) {
        return false;
    }
    std::vector<std::pair<long, std::string>> pids;
    while (dirent* entry = readdir(dir)) {
        if (IsProcessFolder(entry->d_name)) {
            pids.emplace_back(std::strtol(entry->d_name, nullptr, 10), entry->d_name);
        }
    }
    closedir(dir);
    std::sort(pids.begin(), pids.end());
    for (const auto& pid : pids) {
        std::vector<std::string> names = ProcessNames(procRoot, pid.second);
        for (const auto& row : table) {
            if (std::find(names.begin(), names.end(), row.first) != names.end()) {
                found->push_back(row.second);
                break;
            }
        }
    }
    return true;
}
