#include "services/log_feed.h"
#include "services/log_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/gbk.h"

namespace {

TEST(LogText, LinesEndOnceAndOverLongLinesAreCutAtACharacter) {
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", "\n"},
        {"abc", "abc\n"},
        {"abc\n", "abc\n"},
        {"a\r\nb\rc\n\nd", "a\nb\nc\n\nd\n"},
        {"12345678", "12345678\n"},
        {"123456789", "12345678" + CutLineNote(1) + "\n"},
        // The bound falls inside the third character: the cut goes back to its start.
        {"中中中", "中中" + CutLineNote(3) + "\n"},
        {"short\n0123456789\nok", "short\n01234567" + CutLineNote(2) + "\nok\n"},
    };
    for (const Case& c : cases) {
        std::string out = "before\n";
        AppendLogLines(&out, c.text, 8);
        EXPECT_EQ(out, "before\n" + c.shown) << c.text;
    }
}

TEST(LogText, DeviceBytesBecomeValidUtf8) {
    struct Case {
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"plain", "plain"},
        {"中文", "中文"},
        {"\xD6\xD0\xCE\xC4", "中文"},       // GBK
        {"\xD6\xD0\xFF", "中\xEF\x9F\xBF"}, // a byte that is no GBK keeps its value
    };
    for (const Case& c : cases) {
        std::string utf8 = DeviceTextToUtf8(c.bytes);
        EXPECT_EQ(utf8, c.utf8);
        EXPECT_TRUE(IsValidUtf8(utf8));
    }
    EXPECT_EQ(Utf8ToGbkLossless(DeviceTextToUtf8("x\xFF\xFE")), "x\xFF\xFE");
}

TEST(LogFeed, TakesEverythingInOrderAndAnnouncesOncePerTake) {
    LogFeed feed(16);
    EXPECT_TRUE(feed.Add("a\n", false));
    EXPECT_FALSE(feed.Add("b\n", false));
    // Past the limit a writer that may not wait still adds.
    EXPECT_FALSE(feed.Add(std::string(32, 'c'), false));
    EXPECT_EQ(feed.Take(), "a\nb\n" + std::string(32, 'c'));
    EXPECT_EQ(feed.Take(), "");
    EXPECT_TRUE(feed.Add("d\n", false));
    feed.Clear();
    EXPECT_EQ(feed.Take(), "");
    EXPECT_TRUE(feed.Add("e\n", false));
    feed.Clear();

    // A bounded take ends after a line where it can; what is left comes unannounced.
    bool more = false;
    EXPECT_TRUE(feed.Add("one\ntwo\nthree\n", false));
    EXPECT_EQ(feed.Take(9, &more), "one\ntwo\n");
    EXPECT_TRUE(more);
    EXPECT_FALSE(feed.Add("four\n", false));
    EXPECT_EQ(feed.Take(3, &more), "thr");
    EXPECT_TRUE(more);
    EXPECT_EQ(feed.Take(100, &more), "ee\nfour\n");
    EXPECT_FALSE(more);
    EXPECT_TRUE(feed.Add("five\n", false));
}

TEST(LogFeed, AWaitingWriterGoesOnAfterATakeAndIsLetGoWhenClosing) {
    LogFeed feed(4);
    feed.Add("full", false);
    std::atomic<bool> added{false};
    std::thread writer([&] {
        feed.Add("next", true);
        added = true;
    });
    // Whatever the writer's timing, it gets through once the text is taken.
    std::string taken;
    while (!added.load())
        taken += feed.Take();
    writer.join();
    taken += feed.Take();
    EXPECT_EQ(taken, "fullnext");

    feed.Add("full", false);
    std::atomic<int> result{-1};
    std::thread blocked([&] { result = feed.Add("lost", true) ? 1 : 0; });
    feed.SetClosing();
    blocked.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(feed.Take(), "");
    EXPECT_FALSE(feed.Add("late", false));
}

} // namespace
