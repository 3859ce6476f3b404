#include "editor/core/find_in_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/file_util.h"
#include "base/gbk.h"
#include "base/output_log.h"
#include "base/path_parts.h"
#include "base/script_encoding.h"

namespace {

bool IsLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

// Letters, digits, "_" and every byte of a non-ASCII character make words.
bool IsWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c > 0x80;
}

// Length of the character starting at pos: 2 for a GBK lead byte with a byte after it.
size_t CharLength(std::string_view text, size_t pos) {
    return IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

// Whether the last character of text is a word character.
bool EndsInWord(std::string_view text) {
    bool word = false;
    for (size_t pos = 0; pos < text.size();) {
        size_t length = CharLength(text, pos);
        word = length == 2 || IsWordByte(static_cast<unsigned char>(text[pos]));
        pos += length;
    }
    return word;
}

// Walks the line character by character, so a hit never starts on the second byte of a GBK
// character. After an accepted hit the search goes on behind it; after a rejected one (whole
// word) at the next character, so a hit overlapping the rejected one is still found.
void SearchLine(std::string_view line, std::string_view text, bool wholeWord, int lineNumber,
                std::vector<FindHit>* hits) {
    const bool textEndsInWord = EndsInWord(text);
    bool previousIsWord = false;
    size_t pos = 0;
    while (pos + text.size() <= line.size()) {
        if (line[pos] == text[0] && line.compare(pos, text.size(), text) == 0) {
            size_t end = pos + text.size();
            bool accepted =
                !wholeWord ||
                (!previousIsWord &&
                 (end == line.size() || !IsWordByte(static_cast<unsigned char>(line[end]))));
            if (accepted) {
                hits->push_back({lineNumber, static_cast<int>(pos) + 1});
                previousIsWord = textEndsInWord;
                pos = end;
                continue;
            }
        }
        size_t length = CharLength(line, pos);
        previousIsWord = length == 2 || IsWordByte(static_cast<unsigned char>(line[pos]));
        pos += length;
    }
}

} // namespace

std::string GbkUpperCase(std::string_view gbk) {
    std::string upper(gbk);
    for (size_t pos = 0; pos < upper.size();) {
        size_t length = CharLength(upper, pos);
        if (length == 1 && upper[pos] >= 'a' && upper[pos] <= 'z')
            upper[pos] = static_cast<char>(upper[pos] - 'a' + 'A');
        pos += length;
    }
    return upper;
}

std::vector<FindHit> FindTextInGbk(std::string_view content, std::string_view text, bool matchCase,
                                   bool wholeWord) {
    std::vector<FindHit> hits;
    if (text.empty())
        return hits;
    std::string foldedContent;
    std::string foldedText;
    if (!matchCase) {
        foldedContent = GbkUpperCase(content);
        foldedText = GbkUpperCase(text);
        content = foldedContent;
        text = foldedText;
    }
    int lineNumber = 0;
    for (size_t start = 0; start < content.size();) {
        size_t feed = content.find('\n', start);
        size_t end = feed == std::string_view::npos ? content.size() : feed + 1;
        SearchLine(content.substr(start, end - start), text, wholeWord, ++lineNumber, &hits);
        start = end;
    }
    return hits;
}

bool FindTextToGbk(const std::string& utf8, std::string* gbk) {
    if (Utf8ToGbkStrict(utf8, gbk))
        return true;
    // Characters without a GBK form turn into "?" here; such a text cannot be on disk.
    *gbk = Utf8ToGbkLossless(utf8);
    return std::count(gbk->begin(), gbk->end(), '?') == std::count(utf8.begin(), utf8.end(), '?');
}

std::string FindRecordFile(const std::string& path, const std::string& projectFolder,
                           const std::string& tag) {
    return PathParts(path).RelativeTo(PathParts(projectFolder) + PathParts(tag)).Text();
}

std::string FormatFindResult(int line, int column) {
    char text[64];
    std::snprintf(text, sizeof text, "查找结果:第%d行,第%d列", line, column);
    return text;
}

std::vector<OutputRecord> FindRecordsInFile(const FindRequest& request) {
    std::vector<OutputRecord> records;
    std::string text;
    if (request.text.empty() || !FindTextToGbk(request.text, &text))
        return records;
    std::string content = ReadTextFile(request.path);
    // A UTF-8 file is searched in the GBK form the search works in, as the editor shows it.
    if (DetectScriptEncoding(content) != ScriptEncoding::kGbk)
        content = Utf8ToGbkLossless(ScriptTextAsUtf8(content));
    std::vector<FindHit> hits =
        FindTextInGbk(content, text, request.matchCase != 0, request.wholeWord != 0);
    if (hits.empty())
        return records;
    std::string file = FindRecordFile(request.path, request.projectFolder, request.tag);
    records.reserve(hits.size());
    for (const FindHit& hit : hits) {
        OutputRecord record;
        record.colour = kFindResultColour;
        record.text = FormatFindResult(hit.line, hit.column);
        record.file = file;
        record.baseFolder = request.projectFolder;
        record.line = hit.line;
        record.showLog = 1;
        records.push_back(std::move(record));
    }
    return records;
}

namespace {

bool SendRecords(const std::vector<OutputRecord>& records) {
    for (const OutputRecord& r : records)
        SendOutputRecord(r.baseFolder, r.file, r.line, r.text, r.colour, r.showLog);
    return true;
}

} // namespace

void PlaceOutsideProject(FindRequest* request) {
    std::filesystem::path folder = std::filesystem::path(request->path).parent_path();
    request->tag = folder.filename().string();
    request->projectFolder = folder.parent_path().string();
}

int SearchFileForText(const FindRequest& request) {
    std::vector<OutputRecord> records = FindRecordsInFile(request);
    SendRecords(records);
    return static_cast<int>(records.size());
}

void FindAllThreadProc(std::vector<FindRequest> requests, const FindReport& report,
                       const std::function<void(int)>& done, const std::atomic<bool>* stop) {
    int hits = 0;
    for (const FindRequest& request : requests) {
        if (stop && *stop)
            return;
        std::vector<OutputRecord> records = FindRecordsInFile(request);
        hits += static_cast<int>(records.size());
        if (!records.empty() && !(report ? report(records) : SendRecords(records)))
            return;
    }
    requests.clear();
    if (stop && *stop)
        return;
    if (done)
        done(hits);
}

std::vector<FindRequest> GroupFindRequests(const FindRequest& model, const std::string& tag,
                                           const std::string& entry,
                                           const std::vector<std::string>& files) {
    std::vector<FindRequest> requests;
    PathParts group = PathParts(model.projectFolder) + PathParts(tag);
    auto add = [&](const std::string& name) {
        FindRequest request = model;
        request.tag = tag;
        request.path = (group + PathParts(name)).Native();
        requests.push_back(std::move(request));
    };
    // Without an entry the request would name the group folder itself, which holds no text.
    if (!entry.empty())
        add(entry);
    for (const std::string& name : files)
        add(name);
    return requests;
}
