#pragma once

// Find in files: a run searches script and layout files as they lie on disk (GBK bytes) for a
// plain text and sends one output record per hit, "查找结果:第<line>行,第<column>列", with the
// file relative to its group folder and the project folder as base, so that a double click in
// the log opens the file at that line. Columns count GBK bytes from 1.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kScriptTag[] = "脚本";
inline constexpr char kLayoutTag[] = "界面";
constexpr int kFindResultColour = 0x804000;

// One file to search in a run.
struct FindRequest {
    std::string tag;           // group folder of the file: kScriptTag or kLayoutTag
    std::string path;          // full path
    std::string text;          // UTF-8
    std::string projectFolder; // the folder holding the project file
    int matchCase = 0;
    int wholeWord = 0;
};

struct FindHit {
    int line;   // from 1
    int column; // from 1, in bytes
    bool operator==(const FindHit& other) const {
        return line == other.line && column == other.column;
    }
};

// ASCII letters upper-cased; both bytes of a GBK double-byte character stay as they are.
std::string GbkUpperCase(std::string_view gbk);

// Every hit of text in the GBK content, line by line (lines end at "\n"). Hits start on a
// character boundary and never overlap. With wholeWord, a hit next to a letter, digit, "_" or a
// non-ASCII character does not count. Without matchCase, ASCII letters match either case.
std::vector<FindHit> FindTextInGbk(std::string_view content, std::string_view text, bool matchCase,
                                   bool wholeWord);

// The text as GBK bytes for searching; false when some character has no GBK form (nothing on
// disk can then match it). Bytes the editor keeps as private-use characters come back as bytes.
bool FindTextToGbk(const std::string& utf8, std::string* gbk);

// The record's file: the path relative to the project folder's group folder (the path's own
// parts, "\" between them, when it lies elsewhere).
std::string FindRecordFile(const std::string& path, const std::string& projectFolder,
                           const std::string& tag);
std::string FormatFindResult(int line, int column);

// Searches one file and sends a record per hit (SendOutputRecord). An empty text or an unreadable
// file sends nothing. Returns the number of hits.
int SearchFileForText(const FindRequest& request);

// The body of a find-all worker: every request in order, then done() (when set). Once *stop is
// set (when given) it searches no further file and calls no done().
void FindAllThreadProc(std::vector<FindRequest> requests, const std::function<void()>& done,
                       const std::atomic<bool>* stop = nullptr);

// Requests for one project group: the entry file first (when it has one), then every listed file,
// duplicates kept. Names are relative to the group folder (either separator). The model gives
// text, project folder and flags; tag and path are set here.
std::vector<FindRequest> GroupFindRequests(const FindRequest& model, const std::string& tag,
                                           const std::string& entry,
                                           const std::vector<std::string>& files);
