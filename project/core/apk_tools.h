#pragma once

// The Java tools of the APK build: their argument vectors and one run of a tool. Each tool runs
// as "java -jar TOOL.jar ..." from the Java runtime beside the program, with that runtime put in
// front of the child's PATH only. The tools are apktool (unpacking and repacking) and signapk.

#include <string>
#include <vector>

// Where the APK build finds its programs and data and where it works.
struct PublishPaths {
    std::string programFolder; // ends with "/": holds "tools/" with the jars and key files
    std::string jreFolder;     // the Java runtime; its "bin/java" runs the tools
    std::string templateApk;   // the application template
    std::string workFolder;    // no trailing separator; removed and made again by each build
    // The unpacking tool's resource-framework cache, which each build removes. When it ends in
    // kFrameworkCacheTail, the tools run with the folder before that as their data folder.
    std::string frameworkCache;
    std::string debugFolder;                   // where the packer writes the packed script
    unsigned toolTimeLimitMs = 10 * 60 * 1000; // a tool running longer is killed; 0: no limit
};

// The program's own layout: program folder, "jre", "apk/app.apk", "tmp", the debug folder, and
// "apktool/framework/1.apk" below the user's data folder.
PublishPaths DefaultPublishPaths();

inline constexpr char kFrameworkCacheTail[] = "/apktool/framework/1.apk";

// The tools' data folder (XDG_DATA_HOME) for paths.frameworkCache, or "" when the cache is
// elsewhere and the tools keep their own.
std::string ToolDataFolder(const PublishPaths& paths);

std::string JavaProgram(const PublishPaths& paths);

// "-jar" "<program>tools/apkunpkg.jar" "-f" "d" "<template>" "-o" "<work>/app"
std::vector<std::string> ApkUnpackArgs(const PublishPaths& paths);
// "-jar" "<program>tools/apkpkg.jar" "b" "<work>/app" "-o" "<work>/app.apk"
std::vector<std::string> ApkPackArgs(const PublishPaths& paths);
// "-jar" "<program>tools/signapk.jar" "<program>tools/my.x509.pem"
// "<program>tools/my_private.pk8" "<work>/app.apk" "<work>/signed.apk"
std::vector<std::string> ApkSignArgs(const PublishPaths& paths);

struct ToolRun {
    bool ok = false;    // started and ended with exit code 0
    std::string output; // standard output and error; empty when the tool could not start
};

// Runs Java with args. A tool that outlives the time limit is killed and fails, its output
// followed by kToolTimedOut.
ToolRun RunJavaTool(const PublishPaths& paths, const std::vector<std::string>& args);

inline constexpr char kToolTimedOut[] = "\n工具运行超时，已被终止";
