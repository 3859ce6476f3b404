#include "project/core/publish_build.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "base/file_util.h"
#include "base/output_log.h"
#include "base/script_event.h"
#include "project/core/apk_patch.h"
#include "project/core/packer.h"

namespace fs = std::filesystem;

const char kPublishUpdateHelp[] =
    "更新地址填写不带参数的网址，应用会自己加上参数。\r\n"
    "例如填写 http://update.example.invalid/check ，应用启动时会请求\r\n"
    "http://update.example.invalid/check?ver=1&package=com.tq.hello&ts=1500000000\r\n"
    "其中 ver 是应用的版本号，package 是应用的包名，ts 是当前时间戳。\r\n"
    "服务器返回 "
    "JSON：{\"code\":200,\"data\":{\"update\":1,\"apkurl\":\"...\",\"scripturl\":\"...\","
    "\"content\":[\"...\"]}}\r\n"
    "code 为 200 表示成功；update 为 1 表示普通更新，2 表示强制更新，其他值表示不更新；\r\n"
    "apkurl 是新的安装包地址；scripturl 不为空时，应用每次启动都从这个地址下载脚本，"
    "并忽略 update；\r\n"
    "content 是更新说明，一个 JSON 数组。";

void PublishSink::OnClearLog() {
    ClearOutputLog();
}

void PublishSink::OnLogLine(const std::string& text) {
    PrintToLog("%s", text.c_str());
}

void PublishProgress::SetTarget(int target, bool restart) {
    if (restart)
        m_position = 0;
    m_target = target;
}

void PublishProgress::Reset() {
    m_position = 0;
    m_target = 0;
}

bool PublishProgress::Tick(int* barPosition) {
    int position = m_position.load();
    if (position >= m_target.load())
        return false;
    *barPosition = position;
    m_position.compare_exchange_strong(position, position + 1);
    return true;
}

void PublishProgressSink::OnProgressTarget(int target, bool restart) {
    m_progress->SetTarget(target, restart);
}

PublishCompileLog::PublishCompileLog(IScriptEvent* listener, const std::string& projectFile)
    : m_listener(listener), m_projectFolder(GetFolderOfPath(projectFile)) {}

void PublishCompileLog::Log(int line, const char* file, const char* text) {
    if (m_listener)
        m_listener->OnScriptLog(line, file, text, m_projectFolder.c_str());
}

bool IsAndroidPackageName(const std::string& name) {
    int parts = 0;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = std::min(name.find('.', start), name.size());
        if (end == start)
            return false;
        auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        if (!letter(name[start]))
            return false;
        for (size_t i = start + 1; i < end; ++i)
            if (!letter(name[i]) && !(name[i] >= '0' && name[i] <= '9') && name[i] != '_')
                return false;
        ++parts;
        start = end + 1;
    }
    return parts >= 2;
}

std::string CheckPublishOptions(const PublishOptions& options) {
    if (options.type != kPublishApk)
        return std::string();
    if (options.appName.empty() || options.packageName.empty())
        return kPublishNeedNames;
    if (!IsAndroidPackageName(options.packageName))
        return kPublishBadPackage;
    if (options.version < 1 || options.version > kMaxApkVersion)
        return kPublishBadVersion;
    return std::string();
}

std::string PublishResultMessage(const PublishResult& result) {
    if (result.success)
        return kPublishSucceeded;
    if (result.reason.empty())
        return kPublishFailed;
    return std::string(kPublishFailed) + ":" + result.reason;
}

namespace {

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void RemoveFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// The format's "%s" filled with the reason.
std::string FillReason(const char* format, const std::string& reason) {
    std::string text = format;
    size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, reason);
    return text;
}

class ApkBuild {
public:
    ApkBuild(const PublishOptions& options, const PublishPaths& paths, PublishSink* sink)
        : m_options(options), m_paths(paths), m_sink(sink), m_work(paths.workFolder),
          m_app(paths.workFolder + "/app"), m_built(paths.workFolder + "/app.apk"),
          m_signed(paths.workFolder + "/signed.apk") {}

    PublishResult Run(const std::string& packedScript);

private:
    PublishResult Fail(const char* logFormat, const std::string& reason) {
        if (logFormat)
            m_sink->OnLogLine(FillReason(logFormat, reason));
        PublishResult result;
        result.reason = reason;
        return result;
    }
    bool MakeWorkFolders();
    // The template edits between unpacking and repacking; "" when all went well, else the reason.
    std::string PatchTemplate(const std::string& packedScript);

    const PublishOptions& m_options;
    const PublishPaths& m_paths;
    PublishSink* m_sink;
    std::string m_work, m_app, m_built, m_signed;
};

bool ApkBuild::MakeWorkFolders() {
    if (IsDirectory(m_work))
        DeleteFolder(m_work);
    std::error_code ec;
    fs::create_directory(m_work, ec);
    fs::create_directory(m_app, ec);
    // A link in place of the work folder is refused rather than written through.
    return IsDirectory(m_work) && IsDirectory(m_app);
}

std::string PatchReason(ApkPatchResult result, const std::string& path) {
    switch (result) {
    case ApkPatchResult::kPatched:
        return std::string();
    case ApkPatchResult::kUnreadable:
        return kPublishCannotRead + path;
    case ApkPatchResult::kWriteFailed:
        break;
    }
    return kPublishCannotWrite + path;
}

std::string ApkBuild::PatchTemplate(const std::string& packedScript) {
    std::string failed;
    if (!m_options.icon.empty() && !WriteLauncherIcons(m_options.icon, m_app, &failed))
        return kPublishCannotWrite + failed;
    std::string manifest = m_app + "/AndroidManifest.xml";
    std::string reason =
        PatchReason(PatchManifest(manifest, m_options.packageName, m_options.version), manifest);
    if (!reason.empty())
        return reason;
    std::string strings = m_app + "/res/values/strings.xml";
    reason = PatchReason(
        PatchStrings(strings, m_options.appName, m_options.version, m_options.updateUrl), strings);
    if (!reason.empty())
        return reason;
    std::string script;
    if (!ReadWholeFile(packedScript, &script))
        return kPublishCannotRead + packedScript;
    std::string target = m_app + "/assets/script.qb";
    std::error_code ec;
    fs::create_directories(m_app + "/assets", ec);
    if (!WriteWholeFile(target, script))
        return kPublishCannotWrite + target;
    return std::string();
}

PublishResult ApkBuild::Run(const std::string& packedScript) {
    m_sink->OnLogLine(kPublishUnpacking);
    m_sink->OnProgressTarget(50, false);
    if (!MakeWorkFolders())
        return Fail(kPublishUnpackFailed, kPublishCannotMakeFolder + m_app);
    ToolRun run = RunJavaTool(m_paths, ApkUnpackArgs(m_paths));
    if (!run.ok)
        return Fail(kPublishUnpackFailed, run.output);

    m_sink->OnLogLine(kPublishRepacking);
    std::string reason = PatchTemplate(packedScript);
    if (!reason.empty())
        return Fail(kPublishRepackFailed, reason);
    m_sink->OnProgressTarget(90, false);
    run = RunJavaTool(m_paths, ApkPackArgs(m_paths));
    if (!run.ok)
        return Fail(kPublishRepackFailed, run.output);
    if (!IsFile(m_built))
        return Fail(kPublishRepackFailed, kPublishNotProduced + m_built);

    RemoveFile(m_signed); // a stale package must never pass for this build's
    reason = EnsureSigningKey(m_paths);
    if (!reason.empty())
        return Fail(nullptr, reason);
    run = RunJavaTool(m_paths, ApkSignArgs(m_paths));
    if (!run.ok)
        return Fail(nullptr, run.output);
    if (!IsFile(m_signed))
        return Fail(nullptr, kPublishNotProduced + m_signed);

    RemoveFile(m_built);
    DeleteFolder(m_app);
    m_sink->OnLogLine(kPublishDone);
    PublishResult result;
    result.success = true;
    result.path = m_signed;
    return result;
}

// The resource-framework cache of the unpacking tool is dropped before each build, so a stale
// framework never decodes the template.
void RemoveFrameworkCache(const std::string& path) {
    if (!path.empty() && ::access(path.c_str(), R_OK) == 0)
        RemoveFile(path);
}

} // namespace

PublishResult RunPublishBuild(const PublishOptions& options, const PublishPaths& paths,
                              ILog* compileLog, PublishSink* sink) {
    PublishSink fallback;
    if (!sink)
        sink = &fallback;
    std::string refusal = CheckPublishOptions(options);
    if (!refusal.empty()) {
        PublishResult refused;
        refused.reason = refusal;
        return refused;
    }
    RemoveFrameworkCache(paths.frameworkCache);
    sink->OnProgressTarget(10, true);
    sink->OnClearLog();
    sink->OnLogLine(options.type == kPublishScript ? kPublishStartScript : kPublishStartApk);

    std::string packed;
    int packed_code;
    {
        std::lock_guard<std::mutex> guard(*g_pPackLock);
        packed_code = PackProjectIn(paths.debugFolder, compileLog, options.projectFile, 1, &packed);
    }
    if (packed_code != 0)
        return PublishResult();
    if (options.type == kPublishScript) {
        sink->OnLogLine(kPublishDone);
        PublishResult result;
        result.success = true;
        result.path = packed;
        return result;
    }
    return ApkBuild(options, paths, sink).Run(packed);
}
