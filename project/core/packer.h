#pragma once

// The script packer: a project into one ".qb" archive, and the UI preview archive.
//
// A ".qb" holds, in this order: "entry.json", the scripts ("脚本/..."), the resource packages
// ("资源/..."), the converted layouts ("界面/...") and the plug-in code and native libraries
// ("插件/..."); each group's listed files first, then its entry file. Scripts are stored as UTF-8
// text (storeCompiled 0; GBK files converted, UTF-8 files kept, see editor/core/script_encoding.h)
// or as compiled chunks in the device form (storeCompiled 1). Every chunk, plug-in code included,
// is named after its entry ("@脚本/main.lua"), so errors on the device read the same in both
// forms. Everything is built in memory: the debug folder receives the archive alone.
//
// Only what lies in the project folder is packed: a file whose real path (links followed) is
// elsewhere, or a name with ".." that climbs out, fails the pack. So does every file that cannot
// be put in as the device needs it (a layout that does not convert, a resource package that does
// not read, a plug-in that does not load): the package never lacks what its "entry.json" or its
// scripts name.

#include <mutex>
#include <string>

#include "base/ilog.h"

struct ZipHandle;

// Result codes of a failed pack, logged as "打包脚本失败,错误码:<code>".
enum PackError : int {
    kPackProjectUnreadable = 1, // the project file does not load as XML
    kPackNoProjectName = 2,     // no root element, or no usable `projname`
    kPackGroupMissing = 3,      // the "lua", "rc" or "ui" group is missing
    kPackCannotCreate = 4,      // the archive file cannot be created
    kPackCompileFailed = 5,     // a script does not compile (the error went to the ILog)
    kPackArchiveMissing = 6,    // after closing, the archive path is no file
    kPackWriteFailed = 7,       // writing the archive failed
    kPackScriptUnreadable = 8,  // a script cannot be read, holds a NUL byte or is neither UTF-8
                                // nor GBK (reported to the ILog)
    kPackFileUnusable = 9,      // a layout, resource package or plug-in cannot be converted, or an
                                // entry file is missing
    kPackOutsideProject = 10,   // a file lies outside the project folder (a link or a ".." name)
};
// Every failure but 5 and 8 (which go to the ILog) logs what is wrong with which file before the
// code line.

// The one process-wide pack lock; the run, publish and preview workers hand it to the calls
// below. Made at start-up (constant-initialised), never destroyed.
extern std::mutex* const g_pPackLock;

// Packs the project (compile errors go to log). Takes packLock (may be null) for its whole run.
// 1 with *outPath set on success, 0 on failure (logged).
int PackProject(ILog* log, std::mutex* packLock, const char* projectFile, int storeCompiled,
                std::string* outPath);

// Builds the preview archive of a layout and its resource package. packLock is accepted, not
// taken. *outPath is written only when the layout converted to non-empty text and the archive
// was written.
void BuildUiPreviewZip(std::mutex* packLock, const char* layoutFile, const char* resourcePackage,
                       std::string* outPath);

// The same two with the debug folder given (the calls above use GetDbgPath()); the folder must
// exist. Returns 0 on success or the PackError code.
int PackProjectIn(const std::string& debugFolder, ILog* log, const std::string& projectFile,
                  int storeCompiled, std::string* outPath);
void BuildUiPreviewZipIn(const std::string& debugFolder, const std::string& layoutFile,
                         const std::string& resourcePackage, std::string* outPath);

// Adds one file to an open zip writer under the entry name; true when the zip library reports
// ZipOk.
bool ZipAddEntry(ZipHandle* handle, const std::string& name, const std::string& sourcePath);
