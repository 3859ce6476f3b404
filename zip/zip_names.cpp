#include "zip/zip_names.h"

#include <algorithm>

#include "base/gbk.h"

namespace {

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

std::string EntryNameWithSlashes(std::string_view name) {
    std::string out(name);
    if (IsValidUtf8(out)) {
        std::replace(out.begin(), out.end(), '\\', '/');
        return out;
    }
    for (size_t i = 0; i < out.size(); i++) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < out.size())
            i++; // a lead byte and its trail
        else if (c == '\\')
            out[i] = '/';
    }
    return out;
}

bool GbkEntryName(std::string_view utf8, std::string* gbk) {
    std::string slashed(utf8);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return Utf8ToGbkStrict(slashed, gbk);
}

bool HasStoredSuffix(std::string_view name) {
    static const char* const kSuffixes[] = {".Z",   ".zip", ".zoo", ".arc",
                                            ".lzh", ".arj", ".gz",  ".tgz"};
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string_view ext = name.substr(dot);
    for (const char* suffix : kSuffixes) {
        if (EqualsAsciiNoCase(ext, suffix))
            return true;
    }
    return false;
}

std::string CleanEntryName(std::string_view name) {
    static const char* const kUpLinks[] = {"\\..\\", "\\../", "/../", "/..\\"};
    for (;;) {
        if (name.size() >= 2 && name[1] == ':') {
            name.remove_prefix(2);
            continue;
        }
        if (!name.empty() && IsSeparator(name[0])) {
            name.remove_prefix(1);
            continue;
        }
        bool cut = false;
        for (const char* link : kUpLinks) {
            size_t at = name.find(link);
            if (at != std::string_view::npos) {
                name.remove_prefix(at + 4);
                cut = true;
                break;
            }
        }
        if (!cut)
            break;
    }
    return std::string(name);
}

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || IsSeparator(path[0]))
        return false;
    if (path.size() >= 2 && path[1] == ':')
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            end++;
        if (path.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool ZipNameEqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (IsSeparator(a[i]) && IsSeparator(b[i]))
            continue;
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}
