#include "project/core/apk_tools.h"

#include "base/app_paths.h"
#include "base/file_util.h"

#include "services/run_command.h"
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

std::string Tool(const PublishPaths& paths, const char* name) {
    return paths.programFolder + "tools/" + name;
}

const char kCertificate[] = "my.x509.pem";
const char kPrivateKey[] = "my_private.pk8";
constexpr unsigned kOpensslTimeLimitMs = 60 * 1000;

// Runs openssl; "" when it ended with 0, else what it said.
std::string RunOpenssl(const std::vector<std::string>& args) {
    CommandOptions options;
    options.timeLimitMs = kOpensslTimeLimitMs;
    CommandResult result = RunCommand("openssl", args, options);
    if (result.outcome == RunOutcome::Exited && result.exitCode == 0)
        return std::string();
    return result.output.empty() ? std::string("openssl") : result.output;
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
    paths.keyFolder = GetAppPath() + "tools/";
    paths.jreFolder = GetJrePath();
    paths.templateApk = GetAppApkFile();
    paths.workFolder = GetTmpPath();
    paths.frameworkCache = GetLocalAppDataPath() + kFrameworkCacheTail;
    paths.debugFolder = GetDbgPath();
    return paths;
}

std::string SigningKeyFolder(const PublishPaths& paths) {
    return paths.keyFolder.empty() ? paths.programFolder + "tools/" : paths.keyFolder;
}

std::string EnsureSigningKey(const PublishPaths& paths) {
    namespace fs = std::filesystem;
    const std::string folder = SigningKeyFolder(paths);
    const std::string certificate = folder + kCertificate, key = folder + kPrivateKey;
    std::error_code ec;
    bool haveCertificate = fs::is_regular_file(certificate, ec);
    bool haveKey = fs::is_regular_file(key, ec);
    if (haveCertificate && haveKey)
        return std::string();
    if (haveCertificate || haveKey)
        return kSigningKeyHalf + folder;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec))
        return kSigningKeyFailed + folder;
    // Made under temporary names (the private key's readable by the user alone) and renamed
    // once both are whole.
    const std::string pem = key + ".part.pem", der = key + ".part", cert = certificate + ".part";
    std::string failed = RunOpenssl({"genpkey", "-quiet", "-algorithm", "RSA", "-pkeyopt",
                                     "rsa_keygen_bits:2048", "-out", pem});
    if (failed.empty())
        failed = RunOpenssl({"req", "-x509", "-new", "-key", pem, "-days", "10000", "-subj",
                             "/CN=Quobin", "-out", cert});
    if (failed.empty())
        failed = RunOpenssl({"pkcs8", "-topk8", "-nocrypt", "-inform", "PEM", "-outform", "DER",
                             "-in", pem, "-out", der});
    if (failed.empty() &&
        (::chmod(der.c_str(), 0600) != 0 || ::rename(der.c_str(), key.c_str()) != 0 ||
         ::rename(cert.c_str(), certificate.c_str()) != 0)) {
        failed = std::strerror(errno);
        fs::remove(key, ec);
    }
    for (const std::string& part : {pem, der, cert})
        fs::remove(part, ec);
    return failed.empty() ? std::string() : kSigningKeyFailed + folder + "\n" + failed;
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
            SigningKeyFolder(paths) + kCertificate,
            SigningKeyFolder(paths) + kPrivateKey,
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
