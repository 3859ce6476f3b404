#pragma once

// Find in files: a run searches script and layout files as they lie on disk (GBK bytes) for a
// plain text and makes one output record per hit, "查找结果:第<line>行,第<column>列", with the
// file relative to its group folder and the project folder as base, so that a double click in
// the log opens the file at that line. Columns count GBK bytes from 1.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/output_log.h"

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

// A file of no open project is named by its bare name, its own folder standing in for the group
// folder and that folder's parent for the project folder: a double click on its line then finds
// it when the folder is the group folder of a project that is not open.
void PlaceOutsideProject(FindRequest* request);

// The output records of one file's hits, in order. An empty text or an unreadable file has none.
std::vector<OutputRecord> FindRecordsInFile(const FindRequest& request);

// Searches one file and sends a record per hit (SendOutputRecord). Returns the number of hits.
int SearchFileForText(const FindRequest& request);

// Where a run's hits go, one file's records at a time; false ends the run (its window is going).
using FindReport = std::function<bool(const std::vector<OutputRecord>&)>;

// The body of a find-all worker: every request in order, each file's records handed to report
// (SendOutputRecord when report is empty), then done(number of hits) when set. Once *stop is set
// (when given) or report refused, it searches no further file and calls no done().
void FindAllThreadProc(std::vector<FindRequest> requests, const FindReport& report,
                       const std::function<void(int)>& done,
                       const std::atomic<bool>* stop = nullptr);

// Requests for one project group: the entry file first (when it has one), then every listed file,
// duplicates kept. Names are relative to the group folder (either separator). The model gives
// text, project folder and flags; tag and path are set here.
std::vector<FindRequest> GroupFindRequests(const FindRequest& model, const std::string& tag,
                                           const std::string& entry,
                                           const std::vector<std::string>& files);
