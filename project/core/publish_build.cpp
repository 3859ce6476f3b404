#include "project/core/publish_build.h"

#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "app/core/file_util.h"
#include "app/core/output_log.h"
#include "app/core/script_event.h"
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
        position_ = 0;
    target_ = target;
}

void PublishProgress::Reset() {
    position_ = 0;
    target_ = 0;
}

bool PublishProgress::Tick(int* barPosition) {
    int position = position_.load();
    if (position >= target_.load())
        return false;
    *barPosition = position;
    position_.compare_exchange_strong(position, position + 1);
    return true;
}

void PublishProgressSink::OnProgressTarget(int target, bool restart) {
    progress_->SetTarget(target, restart);
}

PublishCompileLog::PublishCompileLog(IScriptEvent* listener, const std::string& projectFile)
    : listener_(listener), projectFolder_(GetFolderOfPath(projectFile)) {}

void PublishCompileLog::Log(int line, const char* file, const char* text) {
    if (listener_)
        listener_->OnScriptLog(line, file, text, projectFolder_.c_str());
}

std::string CheckPublishOptions(const PublishOptions& options) {
    if (options.type == kPublishApk && (options.appName.empty() || options.packageName.empty()))
        return kPublishNeedNames;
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
        : options_(options), paths_(paths), sink_(sink), work_(paths.workFolder),
          app_(paths.workFolder + "/app"), built_(paths.workFolder + "/app.apk"),
          signed_(paths.workFolder + "/signed.apk") {}

    PublishResult Run(const std::string& packedScript);

private:
    PublishResult Fail(const char* logFormat, const std::string& reason) {
        if (logFormat)
            sink_->OnLogLine(FillReason(logFormat, reason));
        PublishResult result;
        result.reason = reason;
        return result;
    }
    bool MakeWorkFolders();
    // The template edits between unpacking and repacking; "" when all went well, else the reason.
    std::string PatchTemplate(const std::string& packedScript);

    const PublishOptions& options_;
    const PublishPaths& paths_;
    PublishSink* sink_;
    std::string work_, app_, built_, signed_;
};

bool ApkBuild::MakeWorkFolders() {
    if (IsDirectory(work_))
        DeleteFolder(work_);
    std::error_code ec;
    fs::create_directory(work_, ec);
    fs::create_directory(app_, ec);
    // A link in place of the work folder is refused rather than written through.
    return IsDirectory(work_) && IsDirectory(app_);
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
    if (!options_.icon.empty() && !WriteLauncherIcons(options_.icon, app_, &failed))
        return kPublishCannotWrite + failed;
    std::string manifest = app_ + "/AndroidManifest.xml";
    std::string reason =
        PatchReason(PatchManifest(manifest, options_.packageName, options_.version), manifest);
    if (!reason.empty())
        return reason;
    std::string strings = app_ + "/res/values/strings.xml";
    reason = PatchReason(
        PatchStrings(strings, options_.appName, options_.version, options_.updateUrl), strings);
    if (!reason.empty())
        return reason;
    std::string script;
    if (!ReadWholeFile(packedScript, &script))
        return kPublishCannotRead + packedScript;
    std::string target = app_ + "/assets/script.qb";
    std::error_code ec;
    fs::create_directories(app_ + "/assets", ec);
    if (!WriteWholeFile(target, script))
        return kPublishCannotWrite + target;
    return std::string();
}

PublishResult ApkBuild::Run(const std::string& packedScript) {
    sink_->OnLogLine(kPublishUnpacking);
    sink_->OnProgressTarget(50, false);
    if (!MakeWorkFolders())
        return Fail(kPublishUnpackFailed, kPublishCannotMakeFolder + app_);
    ToolRun run = RunJavaTool(paths_, ApkUnpackArgs(paths_));
    if (!run.ok)
        return Fail(kPublishUnpackFailed, run.output);

    sink_->OnLogLine(kPublishRepacking);
    std::string reason = PatchTemplate(packedScript);
    if (!reason.empty())
        return Fail(kPublishRepackFailed, reason);
    sink_->OnProgressTarget(90, false);
    run = RunJavaTool(paths_, ApkPackArgs(paths_));
    if (!run.ok)
        return Fail(kPublishRepackFailed, run.output);
    if (!IsFile(built_))
        return Fail(kPublishRepackFailed, kPublishNotProduced + built_);

    RemoveFile(signed_); // a stale package must never pass for this build's
    run = RunJavaTool(paths_, ApkSignArgs(paths_));
    if (!run.ok)
        return Fail(nullptr, run.output);
    if (!IsFile(signed_))
        return Fail(nullptr, kPublishNotProduced + signed_);

    RemoveFile(built_);
    DeleteFolder(app_);
    sink_->OnLogLine(kPublishDone);
    PublishResult result;
    result.success = true;
    result.path = signed_;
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
