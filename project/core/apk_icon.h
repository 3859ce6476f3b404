#pragma once

// The launcher icon of a built application: an RGBA image written as PNG into the four mipmap
// folders of the unpacked template, unscaled.

#include <cstdint>
#include <string>
#include <vector>

// The largest icon side the publish dialog accepts.
inline constexpr int kMaxLauncherIconSide = 150;

struct LauncherIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes, rows top to bottom

    bool empty() const { return width <= 0 || height <= 0; }
    bool valid() const {
        return !empty() && rgba.size() == static_cast<size_t>(width) * height * 4;
    }
};

// The template's icon files, below the unpacked template, in the order they are written.
extern const char* const kLauncherIconFiles[4];

// The icon as PNG bytes (8-bit RGBA); false for an invalid icon or an encoder failure.
bool EncodeIconPng(const LauncherIcon& icon, std::string* png);

// The icon a package built from the template shows when none is written over the template's: the
// largest "res/mipmap-*/ic_launcher.png" of the template package whose sides are at most
// maxSide. False when the template has none that decodes.
bool ReadTemplateIcon(const std::string& templateApk, int maxSide, LauncherIcon* icon);

// Writes the icon over each of kLauncherIconFiles below appFolder (folders created when
// missing). On failure *failedPath names the file that could not be written.
bool WriteLauncherIcons(const LauncherIcon& icon, const std::string& appFolder,
                        std::string* failedPath);
