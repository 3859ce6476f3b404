#include "agent/core/packed_script.h"

#include <cstring>
#include <utility>
#include <vector>

#include "protocol/chunk_scramble.h"
#include "zip/zip.h"

namespace {
constexpr uint32_t kMaxIndexBytes = 64u << 10;

struct ReaderCloser {
    ZipHandle* handle;
    ~ReaderCloser() {
        if (handle)
            UnzipClose(handle);
    }
};

std::string MiB(uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

// Walks the archive's directory: each file entry's index, name and size, within the budget.
// visit returns false to stop with the error it set.
template <typename Visit>
bool WalkArchive(const uint8_t* data, size_t length, std::string* error, Visit visit) {
    if (length > kMaxPackageBytes) {
        *error = "程序包超过 " + MiB(kMaxPackageBytes);
        return false;
    }
    ReaderCloser reader{UnzipOpenBuffer(data, length)};
    if (!reader.handle) {
        *error = "程序包不是 zip 文件";
        return false;
    }
    ZipEntry all;
    if (UnzipGetItem(reader.handle, -1, &all) != ZipOk) {
        *error = "无法读取程序包的目录";
        return false;
    }
    uint64_t total = 0;
    std::vector<std::pair<int, ZipEntry>> entries;
    for (int i = 0; i < all.index; ++i) {
        ZipEntry entry;
        if (UnzipGetItem(reader.handle, i, &entry) != ZipOk) {
            *error = "无法读取程序包的第 " + std::to_string(i) + " 项";
            return false;
        }
        if (entry.attr & ZipAttrDirectory)
            continue;
        total += entry.unc_size;
        if (total > kMaxUnpackedBytes) {
            *error = "程序包解压后超过 " + MiB(kMaxUnpackedBytes);
            return false;
        }
        entries.emplace_back(i, entry);
    }
    for (const auto& [index, entry] : entries)
        if (!visit(reader.handle, index, entry))
            return false;
    return true;
}

bool Extract(ZipHandle* zip, int index, const ZipEntry& entry, std::string* bytes,
             std::string* error) {
    bytes->assign(entry.unc_size, '\0');
    ZipResult result = UnzipItem(zip, index, bytes->data(), entry.unc_size);
    if (result != ZipOk) {
        *error = std::string("无法解压 ") + entry.name + ": " + FormatZipMessage(result);
        return false;
    }
    return true;
}

// Reads the entry names out of "entry.json" and checks the entry script is there.
bool ReadIndex(const std::string& index, PackedScript* out, std::string* error) {
    out->scriptEntry = EntryIndexValue(index, "kd_entry");
    out->resourceEntry = EntryIndexValue(index, "rc_entry");
    out->uiEntry = EntryIndexValue(index, "ui_entry");
    out->pluginEntry = EntryIndexValue(index, "plugin_entry");
    if (out->scriptEntry.empty()) {
        *error = "entry.json 没有指定入口脚本";
        return false;
    }
    return true;
}
} // namespace

bool UnpackArchive(const uint8_t* data, size_t length, std::map<std::string, std::string>* files,
                   std::string* error) {
    return WalkArchive(data, length, error, [&](ZipHandle* zip, int i, const ZipEntry& entry) {
        return Extract(zip, i, entry, &(*files)[entry.name], error);
    });
}

std::string EntryIndexValue(const std::string& json, const std::string& key) {
    std::string marker = "\"" + key + "\":\"";
    size_t start = json.find(marker);
    if (start == std::string::npos)
        return "";
    start += marker.size();
    size_t end = json.find('"', start);
    return end == std::string::npos ? "" : json.substr(start, end - start);
}

bool LoadPackedScript(const uint8_t* data, size_t length, PackedScript* out, std::string* error) {
    if (!UnpackArchive(data, length, &out->files, error))
        return false;
    auto index = out->files.find("entry.json");
    if (index == out->files.end()) {
        *error = "程序包缺少 entry.json";
        return false;
    }
    if (!ReadIndex(index->second, out, error))
        return false;
    if (!out->files.count(out->scriptEntry)) {
        *error = "程序包缺少入口脚本 " + out->scriptEntry;
        return false;
    }
    return true;
}

bool CheckPackedScript(const uint8_t* data, size_t length, PackedScript* out, std::string* error) {
    std::string index;
    bool hasIndex = false;
    std::vector<std::string> names;
    bool ok = WalkArchive(data, length, error, [&](ZipHandle* zip, int i, const ZipEntry& entry) {
        names.emplace_back(entry.name);
        if (names.back() != "entry.json")
            return true;
        if (entry.unc_size > kMaxIndexBytes) {
            *error = "entry.json 过大";
            return false;
        }
        hasIndex = true;
        return Extract(zip, i, entry, &index, error);
    });
    if (!ok)
        return false;
    if (!hasIndex) {
        *error = "程序包缺少 entry.json";
        return false;
    }
    if (!ReadIndex(index, out, error))
        return false;
    for (const std::string& name : names)
        out->files.emplace(name, std::string());
    if (!out->files.count(out->scriptEntry)) {
        *error = "程序包缺少入口脚本 " + out->scriptEntry;
        return false;
    }
    return true;
}

bool PrepareScript(const std::string& bytes, std::string* loadable, bool* binary,
                   std::string* error) {
    // A device chunk starts with the scrambled signature.
    char head[4] = {};
    if (bytes.size() >= 4) {
        std::memcpy(head, bytes.data(), 4);
        UnscrambleChunkBytes(head, 4, 0);
    }
    if (bytes.size() >= 4 && std::memcmp(head, "\x1bLua", 4) == 0) {
        *binary = true;
        return DecodeDeviceChunk(bytes, loadable, error);
    }
    if (!bytes.empty() && bytes[0] == '\x1b') {
        *error = "无法识别的编译块";
        return false;
    }
    *binary = false;
    *loadable = bytes;
    return true;
}
