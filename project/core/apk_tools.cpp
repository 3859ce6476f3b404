#include "project/core/apk_tools.h"

#include "base/app_paths.h"
#include "base/file_util.h"
#include "services/run_command.h"

namespace {

std::string Tool(const PublishPaths& paths, const char* name) {
    return paths.programFolder + "tools/" + name;
}

// The child's environment: the runtime's "bin" and "lib" folders in front of PATH (apktool also
// finds aapt there); a UTF-8 locale, since Java decodes file names by the locale and our paths
// are UTF-8 whatever the user's locale; and the data folder that holds the framework cache, so
// the unpacking tool keeps its cache where the build drops it.
Environment JavaEnvironment(const PublishPaths& paths) {
    Environment env = CurrentEnvironment();
    bool found = false;
    std::string old = GetEnvironmentValue(env, "PATH", &found);
    std::string path = paths.jreFolder + "/bin:" + paths.jreFolder + "/lib";
    if (found && !old.empty())
        path += ":" + old;
    SetEnvironmentValue(&env, "PATH", path);
    SetEnvironmentValue(&env, "LC_ALL", "C.UTF-8");
    std::string data = ToolDataFolder(paths);
    if (!data.empty())
        SetEnvironmentValue(&env, "XDG_DATA_HOME", data);
    return env;
}

} // namespace

PublishPaths DefaultPublishPaths() {
    PublishPaths paths;
    paths.programFolder = GetProgramPath();
    paths.jreFolder = GetJrePath();
    paths.templateApk = GetAppApkFile();
    paths.workFolder = GetTmpPath();
    paths.frameworkCache = GetLocalAppDataPath() + kFrameworkCacheTail;
    paths.debugFolder = GetDbgPath();
    return paths;
}

std::string ToolDataFolder(const PublishPaths& paths) {
    const std::string& cache = paths.frameworkCache;
    size_t tail = sizeof(kFrameworkCacheTail) - 1;
    if (cache.size() <= tail || cache.compare(cache.size() - tail, tail, kFrameworkCacheTail) != 0)
        return std::string();
    return cache.substr(0, cache.size() - tail);
}

std::string JavaProgram(const PublishPaths& paths) {
    return paths.jreFolder + "/bin/java";
}

std::vector<std::string> ApkUnpackArgs(const PublishPaths& paths) {
    return {"-jar", Tool(paths, "apkunpkg.jar"), "-f", "d", paths.templateApk,
            "-o",   paths.workFolder + "/app"};
}

std::vector<std::string> ApkPackArgs(const PublishPaths& paths) {
    return {"-jar", Tool(paths, "apkpkg.jar"),    "b", paths.workFolder + "/app",
            "-o",   paths.workFolder + "/app.apk"};
}

std::vector<std::string> ApkSignArgs(const PublishPaths& paths) {
    return {"-jar",
            Tool(paths, "signapk.jar"),
            Tool(paths, "my.x509.pem"),
            Tool(paths, "my_private.pk8"),
            paths.workFolder + "/app.apk",
            paths.workFolder + "/signed.apk"};
}

ToolRun RunJavaTool(const PublishPaths& paths, const std::vector<std::string>& args) {
    Environment env = JavaEnvironment(paths);
    CommandOptions options;
    options.environment = &env;
    options.timeLimitMs = paths.toolTimeLimitMs;
    CommandResult result = RunCommand(JavaProgram(paths), args, options);
    ToolRun run;
    switch (result.outcome) {
    case RunOutcome::StartFailed:
        break;
    case RunOutcome::Exited:
        run.ok = result.exitCode == 0;
        run.output = std::move(result.output);
        break;
    case RunOutcome::Signalled:
        run.output = std::move(result.output);
        break;
    case RunOutcome::TimedOut:
        run.output = std::move(result.output) + kToolTimedOut;
        break;
    }
    return run;
}
