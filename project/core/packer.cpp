#include "project/core/packer.h"

#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "base/file_util.h"
#include "base/output_log.h"
#include "base/script_encoding.h"
#include "base/text_util.h"
#include "project/core/chunk_source.h"
#include "project/core/luac.h"
#include "project/core/plugin_file.h"
#include "project/core/project_file.h"
#include "project/core/ui_convert.h"
#include "zip/zip.h"
#include "zip/zip_routines.h"

#include <tinyxml2.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::mutex s_packLock;

// One file of the project to pack: its group, its name relative to the group folder ("/"
// separators), its path on disk and whether it is the group's entry.
struct PackItem {
    int kind;
    std::string name;
    std::string path;
    bool entry;
};

const char kOutsideProject[] = "文件不在项目文件夹内,不予打包:";
const char kEntryMissing[] = "入口文件不存在:";
const char kNoProject[] = "无法打包:当前文件不属于已打开的项目,请先打开它所在的项目";
const char kPackageUnreadable[] = "资源包无法读取,不予打包:";
const char kPluginUnreadable[] = "插件文件无法读取,不是有效的插件:";

// The entry index: one line, the group folder joined with each group's entry.
std::string FormatEntryIndex(const ProjectFile& project) {
    auto value = [&](int kind) {
        std::string text(ProjectGroupFolder(kind));
        if (kind != kPluginGroup)
            text += "/" + project.Group(kind)->entry;
        return JsonStringLiteral(text);
    };
    return "{\"kd_entry\":" + value(kScriptGroup) + ",\"rc_entry\":" + value(kResourceGroup) +
           ",\"ui_entry\":" + value(kUiGroup) + ",\"plugin_entry\":" + value(kPluginGroup) + "}";
}

// The archive is named after `projname`; a name that is empty or would leave the debug folder
// cannot be used.
bool UsableArchiveName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Each group's listed files, then its entry file, in the order lua, rc, ui, luae. A name met
// twice in a group (the entry also listed, or a file listed twice) is packed once.
std::vector<PackItem> CollectItems(const ProjectFile& project, const std::string& folder) {
    std::vector<PackItem> items;
    for (int kind : {kScriptGroup, kResourceGroup, kUiGroup, kPluginGroup}) {
        const ProjectGroup* group = project.Group(kind);
        if (!group)
            continue;
        std::vector<std::string> names = group->files;
        if (kind != kPluginGroup)
            names.push_back(group->entry);
        std::set<std::string> seen;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[i];
            bool entry = kind != kPluginGroup && i + 1 == names.size();
            if (name.empty() || !seen.insert(name).second) {
                if (entry && !name.empty()) // listed as a file too: that item is the entry
                    for (PackItem& item : items)
                        if (item.kind == kind && item.name == name)
                            item.entry = true;
                continue;
            }
            items.push_back({kind, name, ProjectGroupFilePath(folder, kind, name), entry});
        }
    }
    return items;
}

bool ReadScript(const std::string& path, std::string* bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes->clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->append(buffer, n);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// The preview's work file, rewritten for every preview.
bool WriteWorkFile(const std::string& path, std::string_view bytes) {
    return WriteFileAtomic(path, bytes);
}

// The real path of an existing file or folder; "" when it cannot be resolved.
std::string RealPath(const std::string& path) {
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    return ec ? std::string() : real.string();
}

bool IsInside(const std::string& real, const std::string& folder) {
    return real.size() > folder.size() && real.compare(0, folder.size(), folder) == 0 &&
           (folder.back() == '/' || real[folder.size()] == '/');
}

void Complain(const std::string& text) {
    PrintToLog("%s", text.c_str());
}

class Packer {
public:
    Packer(const std::string& debugFolder, ILog* log, int storeCompiled)
        : m_folder(debugFolder), m_log(log), m_storeCompiled(storeCompiled) {
        if (!m_folder.empty() && m_folder.back() != '/')
            m_folder += '/';
    }

    ~Packer() { Abandon(); }

    int Run(const std::string& projectFile, std::string* outPath);

private:
    int Check(const std::string& projectFile, const ProjectFile& project);
    int Resolve(const std::string& projectFolder, std::vector<PackItem>* items);
    int Open(const ProjectFile& project);
    int AddItem(const PackItem& item);
    int AddScript(const PackItem& item);
    // -1 when the item's file exists; otherwise the item's outcome (0: left out).
    int Missing(const PackItem& item);
    int AddResource(const PackItem& item);
    int AddLayout(const PackItem& item);
    int AddPlugin(const PackItem& item);
    int AddBytes(const std::string& entry, std::string_view bytes);
    int AddFile(const std::string& entry, const std::string& path, bool mayBeMissing);
    int Finish();
    void Abandon();
    std::string EntryName(const PackItem& item) const {
        return std::string(ProjectGroupFolder(item.kind)) + "/" + item.name;
    }

    std::string m_folder;
    ILog* m_log;
    int m_storeCompiled;
    std::string m_archive;
    std::unique_ptr<AtomicFile> m_file; // the archive being written, renamed into place at the end
    ZipHandle* m_zip = nullptr;
};

int Packer::Run(const std::string& projectFile, std::string* outPath) {
    if (projectFile.empty()) {
        // A script run or published that no open project holds: there is no project to read.
        Complain(kNoProject);
        return kPackProjectUnreadable;
    }
    ProjectFile project;
    std::string problem;
    switch (ReadProjectFileChecked(projectFile, &project, &problem)) {
    case ProjectFileRead::kRead:
        break;
    case ProjectFileRead::kUnreadable:
        Complain(problem);
        return kPackProjectUnreadable;
    case ProjectFileRead::kNoElement:
        Complain(problem);
        return kPackNoProjectName;
    }
    if (int code = Check(projectFile, project))
        return code;
    std::string folder = ProjectFolderOf(projectFile);
    std::vector<PackItem> items = CollectItems(project, folder);
    if (int code = Resolve(folder, &items))
        return code;
    if (int code = Open(project))
        return code;
    for (const PackItem& item : items)
        if (int code = AddItem(item))
            return code;
    if (int code = Finish())
        return code;
    *outPath = m_archive;
    return 0;
}

// What the project file must hold before anything is packed.
int Packer::Check(const std::string& projectFile, const ProjectFile& project) {
    if (!project.has_name) {
        Complain(ProjectFileProblem(projectFile, kProjectNoName));
        return kPackNoProjectName;
    }
    if (!UsableArchiveName(project.name)) {
        Complain(ProjectFileProblem(projectFile, "项目名称不能用作文件名:" + project.name));
        return kPackNoProjectName;
    }
    std::string missing = MissingGroupsReason(project);
    if (!missing.empty()) {
        Complain(ProjectFileProblem(projectFile, missing));
        return kPackGroupMissing;
    }
    std::string outside = EntryOutsideReason(project);
    for (const ProjectGroup& g : project.groups)
        for (const std::string& name : g.outside)
            if (outside.empty())
                outside = std::string(kOutsideProject) + std::string(ProjectGroupFolder(g.kind)) +
                          "/" + name;
    if (!outside.empty()) {
        Complain(ProjectFileProblem(projectFile, outside));
        return kPackOutsideProject;
    }
    return 0;
}

// Every file packed is read at its real path, which must lie in the project folder: a link to a
// file elsewhere (a key, a password file) never reaches a device or a published package. What
// does not exist is left to the group's own rule.
int Packer::Resolve(const std::string& projectFolder, std::vector<PackItem>* items) {
    std::string folder = RealPath(projectFolder);
    for (PackItem& item : *items) {
        std::string real = RealPath(item.path);
        if (real.empty())
            continue;
        if (folder.empty() || !IsInside(real, folder)) {
            Complain(kOutsideProject + item.path + " -> " + real);
            return kPackOutsideProject;
        }
        item.path = real;
    }
    return 0;
}

// Creates the archive through the atomic writer (a temporary file beside its final name, synced
// and renamed into place once complete) and adds the entry index. An old archive is removed
// first, so a failed pack never leaves one behind.
int Packer::Open(const ProjectFile& project) {
    m_archive = m_folder + project.name + ".qb";
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    if (!fs::is_directory(m_archive, ec))
        fs::remove(m_archive, ec);
    m_file = std::make_unique<AtomicFile>(m_archive);
    if (m_file->ok()) {
        int fd = m_file->fd();
        m_zip = ZipCreateHandle(fd);
    }
    if (!m_zip) {
        if (m_log)
            m_log->Log(0, "", ("创建压缩文件失败\n" + m_archive).c_str());
        return kPackCannotCreate;
    }
    return AddBytes("entry.json", FormatEntryIndex(project));
}

int Packer::AddItem(const PackItem& item) {
    switch (item.kind) {
    case kScriptGroup:
        return AddScript(item);
    case kResourceGroup:
        return AddResource(item);
    case kUiGroup:
        return AddLayout(item);
    default:
        return AddPlugin(item);
    }
}

// Compiled in memory: the source from a buffer, the chunk into one. Each chunk is named after
// the script's entry ("@脚本/main.lua"), so errors on the device read as they do for source text.
int Packer::AddScript(const PackItem& item) {
    std::error_code ec;
    if (fs::is_directory(item.path, ec)) // an empty folder listed in the group
        return 0;
    std::string display = item.name;
    ReplaceAll(display, "/", "\\");
    std::string bytes;
    const char* problem = nullptr;
    if (!ReadScript(item.path, &bytes))
        problem = " 无法读取脚本文件";
    else if (bytes.find('\0') != std::string::npos)
        problem = " 脚本文件含有空字符";
    if (problem) {
        // The file on a line of its own: the line number is 0, so the log shows no file name.
        if (m_log)
            m_log->Log(0, display.c_str(), (problem + ("\n" + item.path)).c_str());
        return kPackScriptUnreadable;
    }
    std::string text;
    EncodingFault fault;
    if (!ScriptTextAsUtf8Checked(bytes, &text, &fault)) {
        // At the line of the first byte, where a double click in the log opens the file.
        if (m_log)
            m_log->Log(fault.line, display.c_str(),
                       (" 脚本文件" + DescribeEncodingFault(fault)).c_str());
        return kPackScriptUnreadable;
    }
    bytes = std::string(); // its memory back before the chunk is made
    std::string entry = EntryName(item), chunk;
    int result = LuacCompileBuffer(text, "@" + entry, Utf8ToAnsi(display), m_log,
                                   m_storeCompiled ? &chunk : nullptr);
    if (result != 0)
        return kPackCompileFailed;
    return AddBytes(entry, m_storeCompiled ? chunk : text);
}

// A listed file that vanished is left out, as the explorer drops it; an entry must be there.
int Packer::Missing(const PackItem& item) {
    std::error_code ec;
    if (fs::exists(item.path, ec))
        return -1;
    if (!item.entry)
        return 0;
    Complain(kEntryMissing + item.path);
    return kPackFileUnusable;
}

int Packer::AddResource(const PackItem& item) {
    std::error_code ec;
    if (int code = Missing(item); code >= 0)
        return code;
    if (fs::is_directory(item.path, ec)) // an empty folder listed in the group
        return 0;
    std::string package;
    if (ZipConvertNamesToUtf8(item.path, &package) != 1) {
        Complain(kPackageUnreadable + item.path);
        return kPackFileUnusable;
    }
    return AddBytes(EntryName(item), package);
}

int Packer::AddLayout(const PackItem& item) {
    std::error_code ec;
    if (int code = Missing(item); code >= 0)
        return code;
    if (fs::is_directory(item.path, ec))
        return 0;
    std::string text, problem;
    if (!ConvertUiFileChecked(item.path, &text, &problem)) {
        Complain(problem);
        return kPackFileUnusable;
    }
    return AddBytes(EntryName(item), text);
}

// A ".luae" is stored as its code under the name ending ".lua"; anything else (native
// libraries) as it is.
int Packer::AddPlugin(const PackItem& item) {
    std::error_code ec;
    if (int code = Missing(item); code >= 0)
        return code;
    if (fs::is_directory(item.path, ec))
        return 0;
    if (!StrEndsWith(item.name, ".luae"))
        return AddFile(EntryName(item), item.path, true);
    PluginFile plugin;
    if (!plugin.LoadPluginFile(item.path) || plugin.code.empty()) {
        Complain(kPluginUnreadable + item.path);
        return kPackFileUnusable;
    }
    std::string entry = EntryName(item);
    entry.pop_back();
    // The generator named the chunk after where it compiled it; it runs here as this entry. Code
    // that is no chunk of ours goes in as it is.
    std::string renamed;
    if (RenameDeviceChunk(plugin.code, "@" + entry, &renamed))
        plugin.code.swap(renamed);
    return AddBytes(entry, plugin.code);
}

int Packer::AddBytes(const std::string& entry, std::string_view bytes) {
    static const char kNothing = 0; // an empty entry still hands over a valid pointer
    ZipResult result = ZipAddBuffer(m_zip, entry, bytes.empty() ? &kNothing : bytes.data(),
                                    static_cast<uint32_t>(bytes.size()));
    return result == ZipOk ? 0 : kPackWriteFailed;
}

// A project file that vanished meanwhile is left out; any other failure is the archive's.
int Packer::AddFile(const std::string& entry, const std::string& path, bool mayBeMissing) {
    ZipResult result = ZipAddFile(m_zip, entry, path);
    if (result == ZipOk || (mayBeMissing && result == ZipErrOpenFile))
        return 0;
    return kPackWriteFailed;
}

int Packer::Finish() {
    ZipResult closed = ZipClose(m_zip);
    m_zip = nullptr;
    if (closed != ZipOk)
        return kPackWriteFailed;
    bool committed = m_file->Commit();
    m_file.reset();
    std::error_code ec;
    if (!committed || !fs::is_regular_file(m_archive, ec)) {
        if (!fs::is_directory(m_archive, ec))
            fs::remove(m_archive, ec);
        return kPackArchiveMissing;
    }
    return 0;
}

// Leaves nothing behind of an unfinished archive.
void Packer::Abandon() {
    if (m_zip)
        ZipClose(m_zip);
    m_zip = nullptr;
    m_file.reset(); // removes the temporary file
}

} // namespace

std::mutex* const g_pPackLock = &s_packLock;

int PackProjectIn(const std::string& debugFolder, ILog* log, const std::string& projectFile,
                  int storeCompiled, std::string* outPath) {
    PrintToLog("开始打包脚本,请稍等...");
    std::string path;
    int code = Packer(debugFolder, log, storeCompiled).Run(projectFile, &path);
    if (code != 0) {
        PrintToLog("%s,错误码:%d", "打包脚本失败", code);
        return code;
    }
    *outPath = path;
    PrintToLog("打包脚本完成");
    return 0;
}

int PackProject(ILog* log, std::mutex* packLock, const char* projectFile, int storeCompiled,
                std::string* outPath) {
    std::unique_lock<std::mutex> lock;
    if (packLock)
        lock = std::unique_lock<std::mutex>(*packLock);
    return PackProjectIn(GetDbgPath(), log, projectFile ? projectFile : "", storeCompiled,
                         outPath) == 0
               ? 1
               : 0;
}

void BuildUiPreviewZipIn(const std::string& debugFolder, const std::string& layoutFile,
                         const std::string& resourcePackage, std::string* outPath) {
    std::string folder = debugFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::string archive = folder + "tmp.zip", work = folder + "tmp";
    std::error_code ec;
    fs::remove(archive, ec);
    std::string text;
    ConvertUiFile(layoutFile, &text);
    if (text.empty())
        return;
    if (!WriteWorkFile(work, text) || ZipAddOrReplaceFile(archive, work, "ui/script.ui") != ZipOk)
        return;
    // Without a usable package the archive holds the layout alone.
    if (!resourcePackage.empty() && ZipConvertNamesToUtf8(resourcePackage, work) == 1)
        ZipAddOrReplaceFile(archive, work, "ui/assets.rc");
    *outPath = archive;
}

void BuildUiPreviewZip(std::mutex*, const char* layoutFile, const char* resourcePackage,
                       std::string* outPath) {
    BuildUiPreviewZipIn(GetDbgPath(), layoutFile ? layoutFile : "",
                        resourcePackage ? resourcePackage : "", outPath);
}

bool ZipAddEntry(ZipHandle* handle, const std::string& name, const std::string& sourcePath) {
    return ZipAddFile(handle, name, sourcePath) == ZipOk;
}
