#include "agent/core/packed_script.h"

#include <cstring>

#include "project/core/chunk_scramble.h"
#include "zip/zip.h"

namespace {
constexpr uint32_t kMaxEntryBytes = 256u << 20;

struct ReaderCloser {
    ZipHandle* handle;
    ~ReaderCloser() {
        if (handle)
            UnzipClose(handle);
    }
};
} // namespace

bool UnpackArchive(const uint8_t* data, size_t length, std::map<std::string, std::string>* files,
                   std::string* error) {
    ReaderCloser reader{UnzipOpenBuffer(data, length)};
    if (!reader.handle) {
        *error = "not a zip archive";
        return false;
    }
    ZipEntry all;
    if (UnzipGetItem(reader.handle, -1, &all) != ZipOk) {
        *error = "cannot read the archive's directory";
        return false;
    }
    for (int i = 0; i < all.index; ++i) {
        ZipEntry entry;
        if (UnzipGetItem(reader.handle, i, &entry) != ZipOk) {
            *error = "cannot read entry " + std::to_string(i);
            return false;
        }
        if (entry.attr & ZipAttrDirectory)
            continue;
        if (entry.unc_size > kMaxEntryBytes) {
            *error = std::string("entry too large: ") + entry.name;
            return false;
        }
        std::string bytes(entry.unc_size, '\0');
        ZipResult result = UnzipItem(reader.handle, i, bytes.data(), entry.unc_size);
        if (result != ZipOk) {
            *error = std::string("cannot extract ") + entry.name + ": " + FormatZipMessage(result);
            return false;
        }
        (*files)[entry.name] = std::move(bytes);
    }
    return true;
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
        *error = "entry.json missing";
        return false;
    }
    out->scriptEntry = EntryIndexValue(index->second, "kd_entry");
    out->resourceEntry = EntryIndexValue(index->second, "rc_entry");
    out->uiEntry = EntryIndexValue(index->second, "ui_entry");
    out->pluginEntry = EntryIndexValue(index->second, "plugin_entry");
    if (out->scriptEntry.empty()) {
        *error = "entry.json names no script";
        return false;
    }
    if (!out->files.count(out->scriptEntry)) {
        *error = "entry script missing: " + out->scriptEntry;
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
        *error = "unexpected binary chunk";
        return false;
    }
    *binary = false;
    *loadable = bytes;
    return true;
}
