#include "app/log_line.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

const std::string kScriptGroup = "脚本";
const std::string kLayoutGroup = "界面";
const std::string kFileTag = " [文件:";
const std::string kLineTag = " 行号:";
constexpr size_t kMaxParsedFile = 2047;
constexpr size_t kMaxLineDigits = 9;

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The path's parts split at "/" and "\", without empty parts and "."; ".." removes the part
// before it. False when ".." would climb above the first part.
bool SplitRelative(const std::string& path, std::vector<std::string>* parts) {
    std::string part;
    auto flush = [&]() {
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            if (parts->empty())
                return false;
            parts->pop_back();
        } else {
            parts->push_back(part);
        }
        part.clear();
        return true;
    };
    for (char c : path) {
        if (IsSeparator(c)) {
            if (!flush())
                return false;
        } else {
            part += c;
        }
    }
    return flush();
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Reads 1-4 decimal digits at `pos` and the expected delimiter after them.
bool ReadStampField(const std::string& text, size_t* pos, char delimiter) {
    size_t start = *pos;
    while (*pos < text.size() && *pos - start < 4 && text[*pos] >= '0' && text[*pos] <= '9')
        ++*pos;
    if (*pos == start || *pos >= text.size() || text[*pos] != delimiter)
        return false;
    ++*pos;
    return true;
}

} // namespace

std::string FormatTimeStamp(const std::tm& local) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "[%02d:%02d:%02d-%02d:%02d:%02d]", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

std::string CurrentTimeStamp() {
    // Lines come in bursts: the stamp changes once a second.
    thread_local std::time_t lastTime = -1;
    thread_local std::string lastStamp;
    std::time_t now = std::time(nullptr);
    if (now != lastTime) {
        std::tm local{};
        localtime_r(&now, &local);
        lastStamp = FormatTimeStamp(local);
        lastTime = now;
    }
    return lastStamp;
}

std::string ResolveLogFile(const std::string& file, const std::string& baseFolder,
                           const std::string& lastRunProject) {
    // A file below the script group comes without its group folder; any other file's first
    // folder is its group's, which the extension tells again below.
    std::string rel;
    if (file.compare(0, kScriptGroup.size(), kScriptGroup) == 0 &&
        file.size() > kScriptGroup.size() && IsSeparator(file[kScriptGroup.size()])) {
        rel = file.substr(kScriptGroup.size() + 1);
    } else {
        size_t slash = file.find('/');
        rel = slash == std::string::npos ? file : file.substr(slash + 1);
    }
    if (rel.empty() || IsSeparator(rel[0]))
        return {};
    std::vector<std::string> relParts;
    if (!SplitRelative(rel, &relParts) || relParts.empty())
        return {};

    std::string base = baseFolder.empty() ? FolderOf(lastRunProject) : baseFolder;
    std::string result = base;
    if (!result.empty() && !IsSeparator(result.back()))
        result += '/';
    if (EndsWith(rel, ".lua"))
        result += kScriptGroup + "/";
    else if (EndsWith(rel, ".ui"))
        result += kLayoutGroup + "/";
    for (size_t i = 0; i < relParts.size(); ++i)
        result += (i ? "/" : "") + relParts[i];
    return result;
}

std::string FormatLogLine(const std::string& stamp, int line, const std::string& file,
                          const std::string& text, const std::string& baseFolder,
                          const std::string& lastRunProject) {
    if (line < 1) {
        if (EndsWith(text, "exit_script"))
            return stamp + " 脚本退出";
        return stamp + " " + text;
    }
    // Only a file that is there, below its base, is shown as a place to go to (a relative one
    // would be looked for in the current folder).
    std::string path = ResolveLogFile(file, baseFolder, lastRunProject);
    std::error_code error;
    if (path.empty() || path[0] != '/' || !std::filesystem::is_regular_file(path, error))
        return stamp + " " + file + ":" + std::to_string(line) + ": " + text;
    return stamp + kFileTag + path + kLineTag + std::to_string(line) + "] " + text;
}

bool ParseLogLine(const std::string& text, std::string* file, int* line) {
    if (text.empty() || text[0] != '[')
        return false;
    size_t pos = 1;
    const char delimiters[] = {':', ':', '-', ':', ':', ']'};
    for (char delimiter : delimiters)
        if (!ReadStampField(text, &pos, delimiter))
            return false;
    if (text.compare(pos, kFileTag.size(), kFileTag) != 0)
        return false;
    pos += kFileTag.size();
    size_t close = text.find(']', pos);
    if (close == std::string::npos || close == pos || close - pos > kMaxParsedFile)
        return false;
    std::string field = text.substr(pos, close - pos);
    size_t tag = field.find(kLineTag);
    if (tag == std::string::npos)
        return false;
    std::string digits = field.substr(tag + kLineTag.size());
    if (digits.empty() || digits.size() > kMaxLineDigits)
        return false;
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    *file = field.substr(0, tag);
    *line = std::stoi(digits);
    return true;
}
