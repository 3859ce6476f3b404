#pragma once

// Paths of what lies beside the program. All are UTF-8 native paths; folders end with "/".
//
// Two folders matter: the program folder (the running executable's folder), which holds what the
// build lays out beside the program ("apk/", "jre", "tools/", "adb/"), and the application folder,
// which holds what the program writes ("cfg.xml", "tmp", "snapshot/", "dbg/", "dict/", and the
// other files callers keep there). They are the same folder only for a program laid out by hand or
// by the build (a folder named to InitAppPaths, or the build's own program folder) that can be
// written; otherwise, an installed program whoever runs it (root too, who may write anywhere),
// the application folder is "$XDG_DATA_HOME/quobin/" (or "~/.local/share/quobin/").
//
// Set once at start-up, read from any thread afterwards.

#include <string>

// Resolves both folders. A programFolder given is a laid-out program folder: it keeps the data
// when it can be written. An empty one means the executable's folder, which keeps the data only
// when it is the build's program folder. Otherwise the data goes to the user's data folder
// (created when missing). False when no writable application folder can be found (the paths are
// set anyway).
bool InitAppPaths(const std::string& programFolder = std::string());

// Whether the folder is the program folder this program was built into (links resolved); an
// installed copy runs elsewhere.
bool IsBuildProgramFolder(const std::string& folder);

// The running executable's folder, ending with "/" ("" when /proc/self/exe cannot be read).
std::string GetExecutableFolder();

std::string GetProgramPath();   // the program folder, ending with "/"
std::string GetAppPath();       // the application folder, ending with "/"
std::string GetCfgFile();       // application folder + "cfg.xml"
std::string GetScriptApkFile(); // program folder + "apk/script.apk"
std::string GetAppApkFile();    // program folder + "apk/app.apk"
std::string GetTmpPath();       // application folder + "tmp" (no trailing separator)
std::string GetJrePath();       // program folder + "jre" (no trailing separator)
std::string GetSnapshotPath();  // application folder + "snapshot/"
std::string GetDbgPath();       // application folder + "dbg/", created when missing
std::string GetDictPath();      // application folder + "dict/", created when missing
