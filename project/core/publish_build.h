#pragma once

// The publish worker: packs a project into a ".qb" with compiled chunks, and for an APK build puts
// that packed script into the application template, which the Java tools (apk_tools.h) unpack,
// rebuild and sign after the template's manifest, strings and launcher icon are patched.
//
// The publish dialog: CheckPublishOptions on "生成" (show its text and stop when not empty); then,
// on a worker thread and with its own copy of the options, RunPublishBuild with a
// PublishCompileLog and a PublishProgressSink; its 200 ms timer calls PublishProgress::Tick; when
// the worker returns it posts the result to the dialog, which resets the progress, shows
// result.path and PublishResultMessage(result). While the worker runs, closing shows
// kPublishBusy. The worker never touches a window.

#include <atomic>
#include <string>

#include "base/ilog.h"
#include "project/core/apk_icon.h"
#include "project/core/apk_tools.h"

class IScriptEvent;

enum PublishType : int {
    kPublishApk = 0,    // "打包apk"
    kPublishScript = 1, // "打包脚本"
};

struct PublishOptions {
    int type = kPublishApk;
    std::string projectFile;
    std::string appName = "hello"; // UTF-8
    std::string packageName = "com.tq.hello";
    int version = 1;
    std::string updateUrl; // empty keeps the template's address
    LauncherIcon icon;     // empty keeps the template's icons
};

struct PublishResult {
    bool success = false;
    std::string path;   // success: the ".qb" (script build) or the signed package
    std::string reason; // failure: the failing step's output or reason; may be empty
};

// What the worker reports, from its own thread. The defaults go to the output pane.
class PublishSink {
public:
    virtual ~PublishSink() = default;
    virtual void OnClearLog();
    virtual void OnLogLine(const std::string& text);
    // The progress bar creeps towards target; restart puts its position back to 0 first.
    virtual void OnProgressTarget(int target, bool restart) {}
};

// The progress the dialog's 200 ms timer shows: the worker moves the target, each tick moves the
// position one step towards it. Safe between the worker and the user-interface thread.
class PublishProgress {
public:
    void SetTarget(int target, bool restart);
    // Ends a build: position and target 0.
    void Reset();
    // One timer tick: while the position is below the target, *barPosition gets the position,
    // which then moves on by one, and the result is true; otherwise false.
    bool Tick(int* barPosition);

private:
    std::atomic<int> m_position{0};
    std::atomic<int> m_target{0};
};

// A sink that moves a PublishProgress and logs to the output pane.
class PublishProgressSink : public PublishSink {
public:
    explicit PublishProgressSink(PublishProgress* progress) : m_progress(progress) {}
    void OnProgressTarget(int target, bool restart) override;

private:
    PublishProgress* m_progress;
};

// The publish dialog's ILog: compile errors go to the listener with the project's folder (the
// project file's path up to its last separator) as base folder; without a listener, nowhere.
class PublishCompileLog final : public ILog {
public:
    PublishCompileLog(IScriptEvent* listener, const std::string& projectFile);
    void Log(int line, const char* file, const char* text) override;

private:
    IScriptEvent* m_listener;
    std::string m_projectFolder;
};

// The check of "生成" before a build: the message to show, or "" when the build may start. An
// APK needs a name, a package name Android installs (IsAndroidPackageName) and a version from 1
// to kMaxApkVersion; a packed script needs nothing. RunPublishBuild checks again before any tool
// runs.
std::string CheckPublishOptions(const PublishOptions& options);
// Two or more parts between dots, each an ASCII letter followed by letters, digits or "_".
bool IsAndroidPackageName(const std::string& name);
// The largest version code the application stores accept.
inline constexpr int kMaxApkVersion = 2100000000;

// Runs one build. compileLog receives compile errors (may be null); sink may be null (output
// pane). Takes the pack lock only while packing.
PublishResult RunPublishBuild(const PublishOptions& options, const PublishPaths& paths,
                              ILog* compileLog, PublishSink* sink);

// "打包成功", "打包失败" or "打包失败:<reason>".
std::string PublishResultMessage(const PublishResult& result);

// Texts of the publish dialog and its worker.
inline constexpr char kPublishNeedNames[] = "应用名称和包名不能为空";
inline constexpr char kPublishBadPackage[] =
    "应用包名格式不正确:须由两段或更多以点分隔的部分组成,每段以英文字母开头,"
    "只含英文字母、数字和下划线,例如com.tq.hello";
inline constexpr char kPublishBadVersion[] = "APK版本号须是1到2100000000之间的整数";
inline constexpr char kPublishBusy[] = "打包没有完成，请稍等";
inline constexpr char kPublishSucceeded[] = "打包成功";
inline constexpr char kPublishFailed[] = "打包失败";
inline constexpr char kPublishStartApk[] = "开始打包apk";
inline constexpr char kPublishStartScript[] = "开始打包脚本";
inline constexpr char kPublishDone[] = "打包完成";
inline constexpr char kPublishUnpacking[] = "开始解压模板apk包，请稍等...";
inline constexpr char kPublishUnpackFailed[] = "解压模板apk包失败,错误原因:%s";
inline constexpr char kPublishRepacking[] = "开始封装新apk包，请稍等...";
inline constexpr char kPublishRepackFailed[] = "封装新apk包失败，错误原因:%s";
// Reasons of failed steps that have no tool output.
inline constexpr char kPublishCannotMakeFolder[] = "无法创建文件夹:";
inline constexpr char kPublishCannotRead[] = "无法读取文件:";
inline constexpr char kPublishCannotWrite[] = "无法写入文件:";
inline constexpr char kPublishNotProduced[] = "工具没有生成文件:";
// Explains the update address (control "更新说明").
extern const char kPublishUpdateHelp[];
