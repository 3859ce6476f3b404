#include "project/core/apk_icon.h"

#include <png.h>

#include <csetjmp>
#include <filesystem>

#include "base/file_util.h"
#include "zip/zip.h"

const char* const kLauncherIconFiles[4] = {
    "res/mipmap-hdpi/ic_launcher.png",
    "res/mipmap-mdpi/ic_launcher.png",
    "res/mipmap-xhdpi/ic_launcher.png",
    "res/mipmap-xxxhdpi/ic_launcher.png",
};

namespace {

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

void FlushPng(png_structp) {}

bool DecodeIconPng(const std::string& bytes, LauncherIcon* icon) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    LauncherIcon decoded;
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    *icon = std::move(decoded);
    return true;
}

bool IsLauncherIconEntry(const std::string& name) {
    const std::string prefix = "res/mipmap-", suffix = "/ic_launcher.png";
    return name.size() > prefix.size() + suffix.size() &&
           name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           name.find('/', prefix.size()) == name.size() - suffix.size();
}

} // namespace

bool ReadTemplateIcon(const std::string& templateApk, int maxSide, LauncherIcon* icon) {
    constexpr uint32_t kMaxIconBytes = 4u << 20;
    ZipHandle* zip = UnzipOpen(templateApk);
    if (!zip)
        return false;
    ZipEntry item;
    UnzipGetItem(zip, -1, &item);
    int count = item.index;
    LauncherIcon best;
    for (int i = 0; i < count; ++i) {
        if (UnzipGetItem(zip, i, &item) != ZipOk || !IsLauncherIconEntry(item.name) ||
            item.unc_size == 0 || item.unc_size > kMaxIconBytes)
            continue;
        std::string bytes(item.unc_size, '\0');
        LauncherIcon candidate;
        if (UnzipItem(zip, i, bytes.data(), item.unc_size) != ZipOk ||
            !DecodeIconPng(bytes, &candidate) || candidate.width > maxSide ||
            candidate.height > maxSide ||
            candidate.width * candidate.height <= best.width * best.height)
            continue;
        best = std::move(candidate);
    }
    UnzipClose(zip);
    if (best.empty())
        return false;
    *icon = std::move(best);
    return true;
}

bool EncodeIconPng(const LauncherIcon& icon, std::string* out) {
    if (!icon.valid())
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    std::string bytes;
    std::vector<png_bytep> rows(static_cast<size_t>(icon.height));
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &bytes, AppendPng, FlushPng);
    png_set_IHDR(png, info, static_cast<png_uint_32>(icon.width),
                 static_cast<png_uint_32>(icon.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    for (int y = 0; y < icon.height; ++y)
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(icon.rgba.data() + static_cast<size_t>(y) * icon.width * 4);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    *out = std::move(bytes);
    return true;
}

bool WriteLauncherIcons(const LauncherIcon& icon, const std::string& appFolder,
                        std::string* failedPath) {
    std::string png;
    std::string folder = appFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    bool encoded = EncodeIconPng(icon, &png);
    for (const char* name : kLauncherIconFiles) {
        std::string path = folder + name;
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        if (!encoded || !WriteWholeFile(path, png)) {
            if (failedPath)
                *failedPath = path;
            return false;
        }
    }
    return true;
}
