#include "project/core/plugin_file.h"

#include "base/file_util.h"
#include "project/core/project_io.h"

#include <sys/stat.h>

#include <memory>

namespace {

bool ReadWord(std::FILE* file, std::uint32_t* value) {
    unsigned char b[4];
    if (std::fread(b, 1, 4, file) != 4)
        return false;
    *value = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
             std::uint32_t(b[3]) << 24;
    return true;
}

void PutWord(std::string* out, std::uint64_t value) {
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Reads the blobs of an open plug-in file of the given length.
bool LoadFromStream(std::FILE* file, std::uint64_t length, PluginFile* out) {
    std::uint32_t total = 0;
    if (length < 4 || length > kMaxPluginFileBytes || !ReadWord(file, &total) || total != length)
        return false;
    std::string description, code;
    if (!ReadPluginBlob(file, length - 4, &description))
        return false;
    if (!ReadPluginBlob(file, length - 8 - description.size(), &code))
        return false;
    out->description = std::move(description);
    out->code = std::move(code);
    return true;
}

} // namespace

bool ReadPluginBlob(std::FILE* file, std::uint64_t remaining, std::string* blob) {
    std::uint32_t size = 0;
    if (remaining < 4 || !ReadWord(file, &size))
        return false;
    if (size == 0 || std::uint64_t(size) > remaining - 4 || size > kMaxPluginFileBytes)
        return false;
    std::string bytes(size, '\0');
    if (std::fread(&bytes[0], 1, size, file) != size)
        return false;
    *blob = std::move(bytes);
    return true;
}

bool PluginFile::LoadPluginFile(const std::string& path) {
    FreePluginFile();
    FilePtr file(std::fopen(path.c_str(), "rb"));
    struct stat st {};
    if (!file || ::fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return LoadFromStream(file.get(), static_cast<std::uint64_t>(st.st_size), this);
}

bool PluginFile::LoadPluginBytes(std::string_view bytes) {
    FreePluginFile();
    if (bytes.empty())
        return false;
    FilePtr file(fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb"));
    return file && LoadFromStream(file.get(), bytes.size(), this);
}

void PluginFile::FreePluginFile() {
    std::string().swap(code);
    std::string().swap(description);
}

std::string FormatPluginFile(std::string_view description, std::string_view code) {
    std::string out;
    out.reserve(12 + description.size() + code.size());
    PutWord(&out, 12 + std::uint64_t(description.size()) + code.size());
    PutWord(&out, description.size());
    out.append(description);
    PutWord(&out, code.size());
    out.append(code);
    return out;
}

bool SavePluginFile(const std::string& luae_path, const std::string& description_path,
                    const std::string& code_path) {
    std::string description, code;
    if (!ReadRegularFile(description_path, &description, kMaxPluginFileBytes) ||
        description.empty())
        description = kPluginEmptyDescription;
    if (!ReadRegularFile(code_path, &code, kMaxPluginFileBytes) || code.empty())
        return false;
    if (12 + std::uint64_t(description.size()) + code.size() > kMaxPluginFileBytes)
        return false;
    return WriteWholeFile(luae_path, FormatPluginFile(description, code));
}
