#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image/dib_stream.h"
#include "tests/support/test_support.h"

TEST(DibMemStream, GrowsIn64KSteps) {
    CDibMemStream s;
    EXPECT_EQ(s.Capacity(), 0u);
    EXPECT_EQ(s.Size(), 0);
    ASSERT_TRUE(s.PutC('a'));
    EXPECT_EQ(s.Capacity(), 65536u);
    std::string block(65535, 'b');
    EXPECT_EQ(s.Write(block.data(), 1, block.size()), block.size());
    EXPECT_EQ(s.Size(), 65536);
    EXPECT_EQ(s.Capacity(), 65536u);
    ASSERT_TRUE(s.PutC('c'));
    EXPECT_EQ(s.Capacity(), 131072u);
    EXPECT_EQ(s.Size(), 65537);
    EXPECT_EQ(s.Buffer()[65536], 'c');
}

TEST(DibMemStream, WriteAndReadInItems) {
    CDibMemStream s;
    EXPECT_EQ(s.Write("abcdefgh", 2, 4), 4u);
    EXPECT_EQ(s.Write(nullptr, 1, 4), 0u);
    EXPECT_EQ(s.Write("x", 0, 4), 0u);
    EXPECT_EQ(s.Tell(), 8);
    char buf[16] = {};
    EXPECT_EQ(s.Read(buf, 1, 1), 0u); // at the end
    EXPECT_TRUE(s.Eof());
    ASSERT_TRUE(s.Seek(1, SEEK_SET));
    EXPECT_FALSE(s.Eof());
    EXPECT_EQ(s.Read(buf, 2, 2), 2u);
    EXPECT_EQ(std::string(buf, 4), "bcde");
    EXPECT_FALSE(s.Eof());
    // Asking for more than remains is cut to whole items of what is left.
    EXPECT_EQ(s.Read(buf, 2, 5), 1u);
    EXPECT_EQ(std::string(buf, 3), "fgh");
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.Read(nullptr, 1, 1), 0u);
    // A huge count does not wrap the byte count.
    ASSERT_TRUE(s.Seek(0, SEEK_SET));
    EXPECT_EQ(s.Read(buf, 4, SIZE_MAX / 2), 2u);
}

TEST(DibMemStream, SeekOrigins) {
    CDibMemStream s;
    s.Write("0123456789", 1, 10);
    struct Case {
        int32_t offset;
        int origin;
        bool ok;
        int32_t position;
    } cases[] = {{3, SEEK_SET, true, 3},   {2, SEEK_CUR, true, 5},   {-1, SEEK_END, true, 9},
                 {-50, SEEK_SET, true, 0}, {-50, SEEK_END, true, 0}, {1, 7, false, 0},
                 {20, SEEK_SET, true, 20}};
    for (const Case& c : cases) {
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.ok) << c.offset << "/" << c.origin;
        EXPECT_EQ(s.Tell(), c.position) << c.offset << "/" << c.origin;
    }
    EXPECT_NE(s.Error(), 0); // beyond the data
    EXPECT_EQ(s.GetC(), -1);
}

TEST(DibMemStream, GapAfterSeekPastEndReadsAsZeros) {
    CDibMemStream s;
    s.Write("ab", 1, 2);
    s.Seek(6, SEEK_SET);
    s.Write("z", 1, 1);
    EXPECT_EQ(s.Size(), 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Buffer()), 7),
              std::string("ab\0\0\0\0z", 7));
    s.Seek(9, SEEK_SET);
    s.PutC('q');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Buffer()) + 7, 3),
              std::string("\0\0q", 3));
}

TEST(DibMemStream, GetCAndGetS) {
    CDibMemStream s;
    s.Write("one\ntwo", 1, 7);
    s.Seek(0, SEEK_SET);
    char line[16];
    ASSERT_NE(s.GetS(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "one\n");
    ASSERT_NE(s.GetS(line, 3), nullptr); // length - 1 bytes at most
    EXPECT_STREQ(line, "tw");
    EXPECT_EQ(s.GetC(), 'o');
    EXPECT_EQ(s.GetC(), -1);
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.GetS(line, sizeof line), nullptr);
    EXPECT_EQ(s.Scanf("%d", line), 0);
    EXPECT_TRUE(s.Flush());
}

TEST(DibMemStream, ClosedStreamRefusesEverything) {
    CDibMemStream s;
    s.Write("abc", 1, 3);
    EXPECT_TRUE(s.Close());
    char c;
    EXPECT_EQ(s.Write("x", 1, 1), 0u);
    EXPECT_EQ(s.Read(&c, 1, 1), 0u);
    EXPECT_FALSE(s.Seek(0, SEEK_SET));
    EXPECT_EQ(s.Tell(), -1);
    EXPECT_EQ(s.Size(), -1);
    EXPECT_FALSE(s.Flush());
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.Error(), -1);
    EXPECT_FALSE(s.PutC('x'));
    EXPECT_EQ(s.GetC(), -1);
    EXPECT_TRUE(s.Close());
}

TEST(DibFileStream, WithoutFile) {
    CDibFileStream s;
    char c;
    EXPECT_TRUE(s.Close());
    EXPECT_EQ(s.Read(&c, 1, 1), 0u);
    EXPECT_EQ(s.Write("x", 1, 1), 0u);
    EXPECT_FALSE(s.Seek(0, SEEK_SET));
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(s.Size(), -1);
    EXPECT_FALSE(s.Flush());
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.Error(), -1);
    EXPECT_FALSE(s.PutC('x'));
    EXPECT_EQ(s.GetC(), -1);
    EXPECT_EQ(s.GetS(&c, 1), nullptr);
    EXPECT_EQ(s.Scanf("%c", &c), -1);
}

TEST(DibFileStream, OverFile) {
    testing_support::TempDir dir;
    std::string path = (dir / "f.bin").string();
    FILE* f = fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    {
        CDibFileStream s(f, false);
        EXPECT_EQ(s.Write("hello", 1, 5), 5u);
        EXPECT_TRUE(s.PutC('!'));
        EXPECT_EQ(s.Tell(), 6);
        EXPECT_TRUE(s.Seek(1, SEEK_SET));
        EXPECT_EQ(s.Size(), 6);
        EXPECT_EQ(s.Tell(), 1); // Size returns to where it was
        EXPECT_EQ(s.GetC(), 'e');
        EXPECT_TRUE(s.Close()); // not owned: left open
    }
    EXPECT_EQ(fseek(f, 0, SEEK_SET), 0); // still usable
    fclose(f);
    EXPECT_EQ(testing_support::ReadFileBytes(path), "hello!");

    FILE* owned = fopen(path.c_str(), "rb");
    CDibFileStream s(owned, true);
    char word[8] = {};
    EXPECT_EQ(s.Scanf("%5c", word), 1);
    EXPECT_STREQ(word, "hello");
    EXPECT_TRUE(s.Close());
    EXPECT_EQ(s.GetC(), -1); // forgotten after closing
}
