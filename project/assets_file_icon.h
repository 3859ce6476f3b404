#pragma once

// File-type icons for the resource-package list, looked up by a file name's extension only.

#include <functional>
#include <string>

#include <wx/bitmap.h>

class CSHGetFileInfo {
public:
    // The icon of the file type of `path` (only its extension counts; the file need not exist),
    // 24 pixels square when `small`, else 48. An invalid bitmap when there is none.
    static wxBitmap GetFileIcon(const std::string& path, bool small);
};

// Where a resource-package view takes its file-type icons from (GetFileIcon's arguments).
using FileIconSource = std::function<wxBitmap(const std::string& path, bool small)>;
