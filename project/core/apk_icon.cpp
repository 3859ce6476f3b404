#include "project/core/apk_icon.h"

#include <png.h>

#include <csetjmp>
#include <filesystem>

#include "base/file_util.h"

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

} // namespace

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
