#include "services/app_environment.h"

#include <mutex>
#include <sys/stat.h>

#include "base/app_paths.h"
#include "base/file_util.h"
#include "services/settings.h"

AppEnvironmentStatus InitAppEnvironment(const std::string& programFolder) {
    AppEnvironmentStatus status;
    status.pathsReady = InitAppPaths(programFolder);
    std::string snapshot = GetSnapshotPath();
    if (!IsDirectory(snapshot))
        ::mkdir(snapshot.c_str(), 0777);
    GetConfigLock();

    std::string cfg = GetCfgFile();
    {
        std::lock_guard<std::recursive_mutex> guard(GetConfigLock());
        CXml store;
        bool loaded = store.Load(cfg.c_str());
        status.settingsReset = store.WasReset();
        status.settingsReady = loaded && store.Save();
    }
    struct stat st;
    status.settingsReady = status.settingsReady && ::stat(cfg.c_str(), &st) == 0;
    if (!status.pathsReady)
        status.message = "无法写入程序目录: " + GetAppPath();
    else if (!status.settingsReady)
        status.message = "无法读写设置文件: " + cfg;
    else if (status.settingsReset)
        status.message = "设置文件已损坏，已保存为 " + cfg + ".bad 并重新创建";
    return status;
}

