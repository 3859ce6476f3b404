#include "base/path_parts.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

TEST(PathParts, NormalisesTable) {
    struct Case {
        const char* input;
        const char* text;
        bool rooted;
        const char* native;
        const char* stored;
    } cases[] = {
        {"", "", false, "", ""},
        {".", "", false, "", ""},
        {"..", "", false, "", ""},
        {"a/./b", "a\\b", false, "a/b", "a\\b"},
        {"a\\b\\..\\c", "a\\c", false, "a/c", "a\\c"},
        {"..\\x", "x", false, "x", "x"},
        {"a\\\\b", "a\\b", false, "a/b", "a\\b"},
        {"a/b/", "a\\b", false, "a/b", "a\\b"},
        {"main.lua", "main.lua", false, "main.lua", "main.lua"},
        {"C:\\a\\..\\..\\b", "b", false, "b", "b"},
        // Dots inside a name belong to the name.
        {"x.", "x.", false, "x.", "x."},
        {"a\\b..c", "a\\b..c", false, "a/b..c", "a\\b..c"},
        {"x\\abc..", "x\\abc..", false, "x/abc..", "x\\abc.."},
        {"p/v1..2.lua", "p\\v1..2.lua", false, "p/v1..2.lua", "p\\v1..2.lua"},
        {".hidden/...", ".hidden\\...", false, ".hidden/...", ".hidden\\..."},
        // Absolute Linux paths keep their root; ".." never climbs above it.
        {"/home/u/proj", "home\\u\\proj", true, "/home/u/proj", "\\home\\u\\proj"},
        {"/", "", true, "/", "\\"},
        {"/a/../..", "", true, "/", "\\"},
        {"//srv//x/", "srv\\x", true, "/srv/x", "\\srv\\x"},
        {"\\home\\u", "home\\u", true, "/home/u", "\\home\\u"},
        {"/my docs/脚本/主 文件.lua", "my docs\\脚本\\主 文件.lua", true,
         "/my docs/脚本/主 文件.lua", "\\my docs\\脚本\\主 文件.lua"},
    };
    for (const auto& c : cases) {
        PathParts p(c.input);
        EXPECT_EQ(p.Text(), c.text) << c.input;
        EXPECT_EQ(p.IsRooted(), c.rooted) << c.input;
        EXPECT_EQ(p.Native(), c.native) << c.input;
        EXPECT_EQ(p.Stored(), c.stored) << c.input;
        // Both renderings read back as the same value.
        EXPECT_EQ(PathParts(p.Native()), p) << c.input;
        EXPECT_EQ(PathParts(p.Stored()), p) << c.input;
    }
}

TEST(PathParts, NullAndSetPath) {
    PathParts p(static_cast<const char*>(nullptr));
    EXPECT_TRUE(p.IsEmpty());
    p.SetPath("a/b");
    p.SetPath(nullptr);
    EXPECT_EQ(p.Stored(), "a\\b");
}

TEST(PathParts, AppendAndPlusTable) {
    struct Case {
        const char* left;
        const char* right;
        const char* stored;
    } cases[] = {
        {"a", "", "a\\"}, // not normalised again
        {"", "b", "b"},
        {"a/b", "c/d.lua", "a\\b\\c\\d.lua"},
        {"/home/u", "p/main.lua", "\\home\\u\\p\\main.lua"},
        {"/", "x", "\\x"},
        {"a", "/abs", "a\\abs"}, // the appended root is dropped
    };
    for (const auto& c : cases) {
        PathParts joined = PathParts(c.left) + PathParts(c.right);
        EXPECT_EQ(joined.Stored(), c.stored) << c.left << " + " << c.right;
        PathParts appended(c.left);
        appended.Append(PathParts(c.right));
        EXPECT_EQ(appended.Stored(), c.stored);
    }
    PathParts unnormalised = PathParts("a") + PathParts("");
    EXPECT_EQ(PathParts(unnormalised.Text()).Text(), "a");
}

TEST(PathParts, StartsWithTable) {
    struct Case {
        const char* path;
        const char* base;
        bool expected;
    } cases[] = {
        {"a\\b", "a", true},
        {"a\\b", "", true},
        {"ab\\c", "a", false},
        {"a", "a\\b", false},
        {"A\\b", "a", false},
        {"a/b", "a\\b", true},
        {"/home/u/p", "/home/u", true},
        {"/home/u/p", "/", true},
        {"/home/u/p", "", true},
        {"/home/u/p", "home/u", false}, // a relative base is no prefix of a rooted path
        {"home/u/p", "/home", false},
        {"/home/user", "/home/u", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathParts(c.path).StartsWith(PathParts(c.base)), c.expected)
            << c.path << " / " << c.base;
}

TEST(PathParts, RelativeToTable) {
    struct Case {
        const char* path;
        const char* base;
        const char* stored;
        bool rooted;
    } cases[] = {
        {"a\\b\\c", "a", "b\\c", false},
        {"a", "a", "", false},
        {"x\\y", "a", "x\\y", false},
        {"/home/u/p/脚本/m.lua", "/home/u/p", "脚本\\m.lua", false},
        {"/home/u/p", "/home/u/p/", "", false},
        {"/home/u/p", "", "\\home\\u\\p", true}, // relative to nothing: unchanged
        {"/x/y", "/", "x\\y", false},
        // Parts, not byte counts: an unnormalised base text still cuts whole parts.
        {"a\\b\\c", "a\\\\.\\b", "c", false},
    };
    for (const auto& c : cases) {
        PathParts relative = PathParts(c.path).RelativeTo(PathParts(c.base));
        EXPECT_EQ(relative.Stored(), c.stored) << c.path << " / " << c.base;
        EXPECT_EQ(relative.IsRooted(), c.rooted) << c.path << " / " << c.base;
    }
    // An appended (unnormalised) base of "a\" still removes exactly one part.
    PathParts base = PathParts("a") + PathParts("");
    PathParts path("a\\bc");
    path.MakeRelative(base);
    EXPECT_EQ(path.Stored(), "bc");
}

TEST(PathParts, EqualityTable) {
    EXPECT_EQ(PathParts("a/b"), PathParts("a\\b"));
    EXPECT_NE(PathParts("a\\B"), PathParts("a\\b"));
    EXPECT_NE(PathParts("/a"), PathParts("a"));
    EXPECT_EQ(PathParts("/a/"), PathParts("\\a"));
}

TEST(PathParts, IterationStartsAfreshEachTime) {
    PathParts p("/home/u/a.lua");
    for (int round = 0; round < 2; ++round) {
        PathParts* it = p.BeginParts();
        ASSERT_EQ(it, &p);
        EXPECT_EQ(p.Count(), 3);
        std::vector<std::string> seen;
        bool lastSeen = false;
        for (std::string part = p.NextPart(it); it; part = p.NextPart(it)) {
            seen.push_back(part);
            lastSeen = p.Cursor() == p.Count();
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"home", "u", "a.lua"})) << "round " << round;
        EXPECT_TRUE(lastSeen);
        EXPECT_EQ(p.NextPart(it), ""); // the iterator stays null
    }
    for (const char* empty : {"", ".", "..", "/"}) {
        PathParts e(empty);
        EXPECT_EQ(e.BeginParts(), nullptr) << empty;
        EXPECT_EQ(e.PartCount(), 0);
    }
}

TEST(PathParts, AssignmentKeepsIterationState) {
    PathParts p("a/b/c");
    PathParts* it = p.BeginParts();
    p.NextPart(it);
    p = PathParts("/x/y");
    EXPECT_EQ(p.Native(), "/x/y");
    EXPECT_EQ(p.Cursor(), 1);
    EXPECT_EQ(p.Count(), 3);
    PathParts copy(p);
    EXPECT_EQ(copy.Cursor(), 1); // the copy constructor copies everything
}

TEST(PathParts, ExistenceTests) {
    testing_support::TempDir dir;
    testing_support::WriteFileBytes(dir / "sub dir" / "f.lua", "x");
    PathParts folder(dir.str() + "/sub dir");
    PathParts file = folder + PathParts("f.lua");
    EXPECT_TRUE(folder.IsDirectory());
    EXPECT_FALSE(folder.IsFile());
    EXPECT_TRUE(file.IsFile());
    EXPECT_FALSE(file.IsDirectory());
    EXPECT_FALSE((folder + PathParts("missing")).IsFile());
    EXPECT_FALSE(PathParts("").IsDirectory());
}

} // namespace
