#include "project/core/assets_package.h"

#include <cstdio>
#include <sys/stat.h>

#include "base/gbk.h"
#include "zip/zip_routines.h"

namespace {

constexpr size_t kResPrefixLength = sizeof kResFolderPrefix - 1;

// Entry names are GBK unless the archive marks them as UTF-8.
std::string Utf8EntryName(const ZipEntry& entry) {
    return entry.utf8 ? std::string(entry.name) : GbkToUtf8(entry.name);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string LastPart(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

ZipResult ListResPackage(const std::string& package, std::vector<ResPackageFile>* files) {
    files->clear();
    if (!FileExists(package))
        return ZipErrNotFound;
    ZipHandle* reader = UnzipOpen(package);
    if (!reader)
        return ZipErrCorrupt;
    ZipEntry entry;
    ZipResult result = UnzipGetItem(reader, -1, &entry);
    int count = result == ZipOk ? entry.index : 0;
    for (int i = 0; i < count; i++) {
        result = UnzipGetItem(reader, i, &entry);
        if (result != ZipOk)
            break;
        if (entry.attr & ZipAttrDirectory)
            continue;
        std::string name = Utf8EntryName(entry);
        if (name.compare(0, kResPrefixLength, kResFolderPrefix) != 0 ||
            name.size() == kResPrefixLength)
            continue;
        files->push_back({name.substr(kResPrefixLength), entry.unc_size});
    }
    UnzipClose(reader);
    return result;
}

std::string DescribeResPackageError(const std::string& package, ZipResult code) {
    if (code == ZipErrNotFound)
        return "资源包" + package + "不存在";
    if (code == ZipErrCorrupt)
        return "资源包" + package + "已损坏或不是zip文件";
    return "资源包" + package + "读取失败: " + FormatZipMessage(code);
}

std::string ResEntryName(const std::string& name) {
    return kResFolderPrefix + name;
}

std::string ResNameOfDiskFile(const std::string& path) {
    return LastPart(path);
}

std::string ResIconKey(const std::string& name) {
    std::string last = LastPart(name);
    size_t dot = last.rfind('.');
    return dot == std::string::npos ? std::string() : last.substr(dot);
}

std::string ResNameKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

bool SameResName(const std::string& a, const std::string& b) {
    return ResNameKey(a) == ResNameKey(b);
}

ZipResult AddFileToResPackage(const std::string& package, const std::string& file,
                              const std::string& name) {
    if (file.empty() || name.empty())
        return ZipErrArgs;
    return ZipAddOrReplaceFile(package, file, ResEntryName(name));
}

ZipResult DeleteFromResPackage(const std::string& package, const std::vector<std::string>& names) {
    std::vector<std::string> entries;
    for (const std::string& name : names) {
        if (!name.empty())
            entries.push_back(ResEntryName(name));
    }
    if (entries.empty())
        return ZipOk;
    return ZipDeleteItems(package, entries);
}

bool ClearResPackage(const std::string& package) {
    // The rewrite replaces the file in one step, so there is nothing to delete first.
    return ZipPath(package, "") == 1;
}

bool ExtractFromResPackage(const std::string& package, const std::string& folder,
                           const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        // The list is "|"-separated: such a name would silently match nothing.
        if (name.empty() || name.find('|') != std::string::npos)
            return false;
        list += ResEntryName(name) + "|";
    }
    return UnzipAll(package, folder, list) == 1;
}

std::string FormatResFileSize(uint64_t size) {
    char text[32];
    if (size >= 1048576)
        std::snprintf(text, sizeof text, "%lluM", static_cast<unsigned long long>(size / 1048576));
    else if (size >= 1024)
        std::snprintf(text, sizeof text, "%lluKB", static_cast<unsigned long long>(size / 1024));
    else
        std::snprintf(text, sizeof text, "%llu字节", static_cast<unsigned long long>(size));
    return text;
}
