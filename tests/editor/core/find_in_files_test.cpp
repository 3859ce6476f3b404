#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "base/output_log.h"
#include "editor/core/find_in_files.h"
#include "tests/support/test_support.h"

using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// GBK bytes of a few characters: two whose second byte is an ASCII letter.
const std::string kNi = "\xC4\xE3";     // 你
const std::string kHao = "\xBA\xC3";    // 好
const std::string kUpperA = "\x81\x41"; // 丄: second byte "A"
const std::string kLowerA = "\x81\x61"; // 乤: second byte "a"

// Records sent while the object lives.
class RecordSink {
public:
    RecordSink() {
        OutputSink sink;
        sink.record = [this](const OutputRecord& record) {
            records.push_back(record);
            if (onRecord)
                onRecord();
        };
        SetOutputSink(std::move(sink));
    }
    ~RecordSink() { SetOutputSink(OutputSink()); }
    std::vector<OutputRecord> records;
    std::function<void()> onRecord;
};

} // namespace

TEST(FindTextInGbk, FindsHitsByLineAndByteColumn) {
    struct Case {
        const char* name;
        std::string content;
        std::string text;
        bool matchCase;
        bool wholeWord;
        std::vector<FindHit> hits;
    };
    const Case cases[] = {
        {"third line, fifth byte", "a\r\nb\r\nxxxxabc\r\n", "abc", true, false, {{3, 5}}},
        {"two on one line", "ab ab\n", "ab", true, false, {{1, 1}, {1, 4}}},
        {"hits never overlap", "aaaa", "aa", true, false, {{1, 1}, {1, 3}}},
        {"columns count GBK bytes", kNi + kHao + "x = x", "x", true, false, {{1, 5}, {1, 9}}},
        {"Chinese text", "-- " + kNi + kHao + "\n" + kHao, kHao, true, false, {{1, 6}, {2, 1}}},
        {"no line after the last feed", "a\n", "a", true, false, {{1, 1}}},
        {"empty text", "abc", "", true, false, {}},
        {"case ignored", "ABC\nabc", "abc", false, false, {{1, 1}, {2, 1}}},
        {"case kept", "ABC\nabc", "abc", true, false, {{2, 1}}},
        {"not inside a GBK character", kUpperA + "A", "A", true, false, {{1, 3}}},
        {"GBK characters keep their case", kLowerA, "A", false, false, {}},
        {"pattern characters are plain", "a.c abc", "a.c", true, false, {{1, 1}}},
        {"whole word: operator after", "abc+1", "abc", true, true, {{1, 1}}},
        {"whole word: parentheses", "f(abc)", "abc", true, true, {{1, 3}}},
        {"whole word: letter before", "xabc", "abc", true, true, {}},
        {"whole word: underscore after", "abc_", "abc", true, true, {}},
        {"whole word: digit after", "abc1", "abc", true, true, {}},
        {"whole word: GBK before", kNi + "abc", "abc", true, true, {}},
        {"whole word: GBK after", "abc" + kNi, "abc", true, true, {}},
        {"whole word: GBK with a symbol byte before",
         "\x81\x40"
         "abc",
         "abc",
         true,
         true,
         {}},
        {"whole word: line end", "x abc\r\n", "abc", true, true, {{1, 3}}},
        {"whole word: after a rejected hit", "xa-a-a", "a-a", true, true, {{1, 4}}},
        {"whole word and case", "ABC abcd", "abc", false, true, {{1, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindTextInGbk(c.content, c.text, c.matchCase, c.wholeWord), c.hits) << c.name;
}

TEST(FindTextInGbk, UpperCaseLeavesDoubleByteCharactersAlone) {
    EXPECT_EQ(GbkUpperCase("ab" + kNi + kLowerA + "z\x80q"), "AB" + kNi + kLowerA + "Z\x80Q");
    EXPECT_EQ(GbkUpperCase("\x81"), "\x81"); // a lead byte at the end
}

TEST(FindTextInGbk, SearchTextConvertsToGbk) {
    std::string gbk;
    EXPECT_TRUE(FindTextToGbk("你好", &gbk));
    EXPECT_EQ(gbk, kNi + kHao);
    EXPECT_TRUE(FindTextToGbk("a?b", &gbk));
    EXPECT_EQ(gbk, "a?b");
    EXPECT_TRUE(FindTextToGbk("\xEF\x9E\x81", &gbk)); // U+F781: the raw byte 0x81
    EXPECT_EQ(gbk, "\x81");
    EXPECT_FALSE(FindTextToGbk("a\xF0\x9F\x98\x80", &gbk)); // an emoji has no GBK form
}

TEST(FindRecord, FileIsRelativeToTheGroupFolder) {
    struct Case {
        std::string path;
        std::string folder;
        std::string tag;
        std::string file;
    };
    const Case cases[] = {
        {"/p/脚本/main.lua", "/p/", kScriptTag, "main.lua"},
        {"/p/脚本/sub/x.lua", "/p", kScriptTag, "sub\\x.lua"},
        {"/p/界面/main.ui", "/p/", kLayoutTag, "main.ui"},
        {"/q/other.lua", "/p/", kScriptTag, "q\\other.lua"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindRecordFile(c.path, c.folder, c.tag), c.file) << c.path;
    EXPECT_EQ(FormatFindResult(3, 5), "查找结果:第3行,第5列");
}

TEST(FindRecord, SearchSendsOneRecordPerHit) {
    TempDir dir;
    std::string folder = dir.str() + "/";
    std::filesystem::create_directories(dir / "脚本");
    std::string path = (dir / "脚本" / "main.lua").string();
    WriteFileBytes(path, "-- " + kNi + "\r\nlocal x = x\r\n");

    RecordSink sink;
    FindRequest request{kScriptTag, path, "x", folder, 1, 0};
    EXPECT_EQ(SearchFileForText(request), 2);
    ASSERT_EQ(sink.records.size(), 2u);
    const OutputRecord& first = sink.records[0];
    EXPECT_EQ(first.text, "查找结果:第2行,第7列");
    EXPECT_EQ(first.file, "main.lua");
    EXPECT_EQ(first.baseFolder, folder);
    EXPECT_EQ(first.line, 2);
    EXPECT_EQ(first.colour, 0x804000);
    EXPECT_EQ(first.showLog, 1);
    EXPECT_EQ(sink.records[1].text, "查找结果:第2行,第11列");

    request.text = "你";
    EXPECT_EQ(SearchFileForText(request), 1);
    EXPECT_EQ(sink.records.back().text, "查找结果:第1行,第4列");

    // The same script saved in UTF-8 by another editor, with and without a mark.
    for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
        WriteFileBytes(path, mark + "-- 你\r\nlocal x = x\r\n");
        EXPECT_EQ(SearchFileForText(request), 1);
        EXPECT_EQ(sink.records.back().text, "查找结果:第1行,第4列");
    }
    WriteFileBytes(path, "-- " + kNi + "\r\nlocal x = x\r\n");

    request.path = folder + "missing.lua";
    EXPECT_EQ(SearchFileForText(request), 0);
    request.path = path;
    request.text = "";
    EXPECT_EQ(SearchFileForText(request), 0);
    EXPECT_EQ(sink.records.size(), 5u);
}

TEST(FindRecord, RunSearchesInOrderThenReportsTheEnd) {
    TempDir dir;
    std::filesystem::create_directories(dir / "脚本" / "sub");
    WriteFileBytes(dir / "脚本" / "sub" / "a.lua", "k");
    WriteFileBytes(dir / "脚本" / "b.lua", "kk");
    RecordSink sink;
    std::string folder = dir.str();
    std::vector<FindRequest> requests = {
        {kScriptTag, (dir / "脚本" / "b.lua").string(), "k", folder, 0, 0},
        {kScriptTag, (dir / "脚本" / "sub" / "a.lua").string(), "k", folder, 0, 0},
    };
    int done = -1;
    int sent = -1;
    FindAllThreadProc(requests, {}, [&](int hits) {
        done = hits;
        sent = static_cast<int>(sink.records.size());
    });
    EXPECT_EQ(done, 3);
    EXPECT_EQ(sent, 3);
    std::vector<std::string> files;
    for (const OutputRecord& record : sink.records)
        files.push_back(record.file);
    EXPECT_EQ(files, (std::vector<std::string>{"b.lua", "b.lua", "sub\\a.lua"}));

    // A report of its own takes each file's records in one go, and nothing goes to the sink.
    std::vector<std::vector<std::string>> batches;
    FindAllThreadProc(
        requests,
        [&](const std::vector<OutputRecord>& records) {
            batches.emplace_back();
            for (const OutputRecord& record : records)
                batches.back().push_back(record.file + " " + record.text);
            return true;
        },
        [&](int hits) { done = hits; });
    EXPECT_EQ(batches, (std::vector<std::vector<std::string>>{
                           {"b.lua 查找结果:第1行,第1列", "b.lua 查找结果:第1行,第2列"},
                           {"sub\\a.lua 查找结果:第1行,第1列"}}));
    EXPECT_EQ(sink.records.size(), 3u);

    // No hit at all still ends the run, with none counted.
    for (FindRequest& request : requests)
        request.text = "zz";
    FindAllThreadProc(requests, {}, [&](int hits) { done = hits; });
    EXPECT_EQ(done, 0);
}

TEST(FindRecord, FileOfNoProjectIsNamedBelowItsOwnFolder) {
    struct Case {
        std::string path;
        std::string tag;
        std::string projectFolder;
        std::string file;
    };
    const Case cases[] = {
        {"/home/u/alone.lua", "u", "/home", "alone.lua"},
        // The group folder of a project that is not open: its line finds the file again.
        {"/p/脚本/x.lua", "脚本", "/p", "x.lua"},
        {"/p/界面/m.ui", "界面", "/p", "m.ui"},
    };
    for (const Case& c : cases) {
        FindRequest request{kScriptTag, c.path, "x", "/elsewhere/", 0, 0};
        PlaceOutsideProject(&request);
        EXPECT_EQ(request.tag, c.tag) << c.path;
        EXPECT_EQ(request.projectFolder, c.projectFolder) << c.path;
        EXPECT_EQ(FindRecordFile(request.path, request.projectFolder, request.tag), c.file)
            << c.path;
    }
}

TEST(FindRecord, GroupRequestsListEntryThenFiles) {
    FindRequest model{"", "", "t", "/p/", 1, 1};
    std::vector<FindRequest> requests =
        GroupFindRequests(model, kScriptTag, "main.lua", {"a.lua", "sub/b.lua", "main.lua"});
    std::vector<std::string> paths;
    for (const FindRequest& request : requests) {
        paths.push_back(request.path);
        EXPECT_EQ(request.tag, kScriptTag);
        EXPECT_EQ(request.text, "t");
        EXPECT_EQ(request.projectFolder, "/p/");
        EXPECT_EQ(request.matchCase, 1);
        EXPECT_EQ(request.wholeWord, 1);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/p/脚本/main.lua", "/p/脚本/a.lua",
                                               "/p/脚本/sub/b.lua", "/p/脚本/main.lua"}));
    EXPECT_EQ(GroupFindRequests(model, kLayoutTag, "", {"m.ui"}).size(), 1u);
}

// A stopped run (its window is going) searches no further file and reports no end.
TEST(FindRecord, StoppedRunSearchesNoFurtherAndReportsNoEnd) {
    TempDir dir;
    std::filesystem::create_directories(dir / "脚本");
    WriteFileBytes(dir / "脚本" / "a.lua", "k");
    WriteFileBytes(dir / "脚本" / "b.lua", "k");
    std::string folder = dir.str();
    std::vector<FindRequest> requests = {
        {kScriptTag, (dir / "脚本" / "a.lua").string(), "k", folder, 0, 0},
        {kScriptTag, (dir / "脚本" / "b.lua").string(), "k", folder, 0, 0},
    };
    struct Case {
        int stopAfterRecords; // the stop is set once this many hits were reported
        size_t records;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}}) {
        RecordSink sink;
        std::atomic<bool> stop{c.stopAfterRecords == 0};
        sink.onRecord = [&] {
            if (static_cast<int>(sink.records.size()) >= c.stopAfterRecords)
                stop = true;
        };
        bool done = false;
        FindAllThreadProc(
            requests, {}, [&](int) { done = true; }, &stop);
        EXPECT_EQ(sink.records.size(), c.records) << c.stopAfterRecords;
        EXPECT_FALSE(done) << c.stopAfterRecords;
    }

    // A report that refuses (its window is going) ends the run the same way.
    int reports = 0;
    bool done = false;
    FindAllThreadProc(
        requests,
        [&](const std::vector<OutputRecord>&) {
            ++reports;
            return false;
        },
        [&](int) { done = true; });
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(done);
}
