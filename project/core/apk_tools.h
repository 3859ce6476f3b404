#pragma once

// The Java tools of the APK build: their argument vectors and one run of a tool. Each tool runs
// as "java -jar TOOL.jar ..." from the Java runtime beside the program, with that runtime put in
// front of the child's PATH only. The tools are apktool (unpacking and repacking) and signapk.

#include <string>
#include <vector>

// Where the APK build finds its programs and data and where it works.
struct PublishPaths {
    std::string programFolder; // ends with "/": holds "tools/" with the jars
    // Ends with "/": holds the signing key, "my.x509.pem" and "my_private.pk8". Empty: the
    // program folder's "tools/".
    std::string keyFolder;
    std::string jreFolder;   // the Java runtime; its "bin/java" runs the tools
    std::string templateApk; // the application template
    std::string workFolder;  // no trailing separator; removed and made again by each build
    // The unpacking tool's resource-framework cache, which each build removes. When it ends in
    // kFrameworkCacheTail, the tools run with the folder before that as their data folder.
    std::string frameworkCache;
    std::string debugFolder;                   // where the packer writes the packed script
    unsigned toolTimeLimitMs = 10 * 60 * 1000; // a tool running longer is killed; 0: no limit
};

// The program's own layout: program folder, "jre", "apk/app.apk", "tmp", the debug folder,
// "tools/" of the application folder for the key (the program folder's own unless that is
// read-only, as when installed), and "apktool/framework/1.apk" below the user's data folder.
PublishPaths DefaultPublishPaths();

// The folder of the signing key (paths.keyFolder, or the program folder's "tools/").
std::string SigningKeyFolder(const PublishPaths& paths);

// Makes sure the key folder holds a signing key: a pair already there (one's own, or made
// before) is kept; with neither file, a new pair (RSA 2048, a certificate for "CN=Quobin") is
// made with openssl and put in place whole. "" when a key is there, else the reason (Chinese,
// naming the folder); a folder with only one of the two files is left as it is.
std::string EnsureSigningKey(const PublishPaths& paths);

inline constexpr char kFrameworkCacheTail[] = "/apktool/framework/1.apk";

// The tools' data folder (XDG_DATA_HOME) for paths.frameworkCache, or "" when the cache is
// elsewhere and the tools keep their own.
std::string ToolDataFolder(const PublishPaths& paths);

std::string JavaProgram(const PublishPaths& paths);

// "-jar" "<program>tools/apkunpkg.jar" "-f" "d" "<template>" "-o" "<work>/app"
std::vector<std::string> ApkUnpackArgs(const PublishPaths& paths);
// "-jar" "<program>tools/apkpkg.jar" "b" "<work>/app" "-o" "<work>/app.apk"
std::vector<std::string> ApkPackArgs(const PublishPaths& paths);
// "-jar" "<program>tools/signapk.jar" "<key>my.x509.pem" "<key>my_private.pk8"
// "<work>/app.apk" "<work>/signed.apk"
std::vector<std::string> ApkSignArgs(const PublishPaths& paths);

struct ToolRun {
    bool ok = false;    // started and ended with exit code 0
    std::string output; // standard output and error; empty when the tool could not start
};

// Runs Java with args. A tool that outlives the time limit is killed and fails, its output
// followed by kToolTimedOut.
ToolRun RunJavaTool(const PublishPaths& paths, const std::vector<std::string>& args);

inline constexpr char kToolTimedOut[] = "\n工具运行超时，已被终止";
inline constexpr char kSigningKeyHalf[] =
    "签名密钥不完整，需要 my.x509.pem 和 my_private.pk8 两个文件:";
inline constexpr char kSigningKeyFailed[] = "无法生成签名密钥:";
