#include "editor/core/find_history.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>

#include <tinyxml2.h>

#include "base/file_util.h"
#include "base/gbk.h"
#include "services/settings.h"

namespace {

constexpr char kSeparator = '#';
constexpr const char* kFreshSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<config/>\n";

bool FileMissing(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// Parses the settings file into doc; a missing file gives a fresh document when allowed.
bool ParseSettings(const std::string& path, bool freshWhenMissing, tinyxml2::XMLDocument* doc) {
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) {
        if (!freshWhenMissing || !FileMissing(path))
            return false;
        bytes = kFreshSettings;
    }
    return doc->Parse(bytes.data(), bytes.size()) == tinyxml2::XML_SUCCESS && doc->RootElement();
}

std::vector<std::string> ReadList(const tinyxml2::XMLElement* root, const char* attribute) {
    const char* value = root->Attribute(attribute);
    if (!value)
        return {};
    std::string text = value;
    // A file edited on Windows may carry GBK values despite its declaration.
    return SplitHistory(IsValidUtf8(text) ? text : GbkToUtf8(text));
}

} // namespace

int FindHistoryIndex(const std::vector<std::string>& list, const std::string& text) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == text)
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> SplitHistory(const std::string& stored) {
    std::vector<std::string> list;
    size_t start = 0;
    while (start <= stored.size()) {
        size_t end = stored.find(kSeparator, start);
        if (end == std::string::npos)
            end = stored.size();
        if (end > start)
            list.push_back(stored.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

std::string JoinHistory(const std::vector<std::string>& list) {
    std::string joined;
    size_t count = std::min(list.size(), static_cast<size_t>(kStoredHistoryEntries));
    for (size_t i = 0; i < count; ++i) {
        if (list[i].empty())
            continue;
        if (!joined.empty())
            joined += kSeparator;
        joined += list[i];
    }
    return joined;
}

bool LoadFindHistories(const std::string& cfgFile, FindHistories* out) {
    *out = FindHistories();
    std::lock_guard<std::recursive_mutex> guard(GetConfigLock());
    tinyxml2::XMLDocument doc;
    if (!ParseSettings(cfgFile, false, &doc))
        return false;
    out->find = ReadList(doc.RootElement(), kFindHistoryAttribute);
    out->replace = ReadList(doc.RootElement(), kReplaceHistoryAttribute);
    return true;
}

bool SaveFindHistories(const std::string& cfgFile, const FindHistories& histories) {
    std::string find = JoinHistory(histories.find);
    std::string replace = JoinHistory(histories.replace);
    if (find.empty() && replace.empty())
        return true; // nothing would change
    std::lock_guard<std::recursive_mutex> guard(GetConfigLock());
    tinyxml2::XMLDocument doc;
    if (!ParseSettings(cfgFile, true, &doc))
        return false;
    tinyxml2::XMLElement* root = doc.RootElement();
    if (!find.empty())
        root->SetAttribute(kFindHistoryAttribute, find.c_str());
    if (!replace.empty())
        root->SetAttribute(kReplaceHistoryAttribute, replace.c_str());
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    return WriteWholeFile(
        cfgFile, std::string_view(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1)));
}
