#include "base/gbk.h"

#include <gtest/gtest.h>

namespace {

const std::string kZhongGbk = "\xD6\xD0"; // 中
const std::string kZhongUtf8 = "\xE4\xB8\xAD";

TEST(Gbk, RoundTripsTable) {
    struct Case {
        std::string gbk, utf8;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {kZhongGbk, kZhongUtf8},
        {"\xBD\xC5\xB1\xBE", "\xE8\x84\x9A\xE6\x9C\xAC"}, // 脚本
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\x80", "\xE2\x82\xAC"}, // code page 936's euro sign
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    }
}

TEST(Gbk, UnmappableBecomesQuestionMark) {
    EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80"
                        "b"),
              "a?b"); // emoji
    EXPECT_EQ(Utf8ToGbk("a\xFF"
                        "b"),
              "a?b"); // malformed UTF-8
    EXPECT_EQ(GbkToUtf8("a\xFF"
                        "b"),
              "a?b");                    // not GBK
    EXPECT_EQ(GbkToUtf8("a\xD6"), "a?"); // lead byte cut off
    std::string out;
    EXPECT_FALSE(Utf8ToGbkStrict("\xF0\x9F\x98\x80", &out));
    EXPECT_TRUE(Utf8ToGbkStrict(kZhongUtf8, &out));
    EXPECT_EQ(out, kZhongGbk);
}

// Where each reading of text of unknown encoding stops: Latin-1 "café" is neither.
TEST(Gbk, FirstBadByteOfEachEncoding) {
    const size_t none = std::string::npos;
    struct Case {
        std::string text;
        size_t utf8, gbk;
    } cases[] = {
        {"", none, none},
        {"plain", none, none},
        {kZhongGbk + "\x9C\x5C", 0, none}, // 中淺 in GBK
        {kZhongUtf8 + "!", none, 2},       // E4 B8 reads, AD 21 does not
        {"caf\xE9\"", 3, 3},               // Latin-1
        {"ok\n\xA1\xA1x\xFF", 3, 6},       // GBK, then a byte neither has
        {"\x80", 0, none},                 // the euro sign of code page 936
        {"a\xD6", 1, 1},                   // cut off at the end
        {std::string("\0\xE4\xB8\xAD", 4), none, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstBadUtf8Byte(c.text), c.utf8) << c.text;
        EXPECT_EQ(FirstBadGbkByte(c.text), c.gbk) << c.text;
    }
}

TEST(Gbk, LosslessKeepsInvalidBytes) {
    const std::string samples[] = {"a\xFF"
                                   "b",
                                   "\xD6", "\xD6\xD0\xFF\xFE\x80\x81", "x\x81\x20y",
                                   std::string("\0\xFF", 2)};
    for (const auto& gbk : samples) {
        std::string utf8 = GbkToUtf8Lossless(gbk);
        EXPECT_TRUE(IsValidUtf8(utf8));
        EXPECT_EQ(Utf8ToGbkLossless(utf8), gbk);
    }
}

TEST(Gbk, RepairReplacesOnlyMalformedBytes) {
    const std::string kReplacement = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"abc" + kZhongUtf8, "abc" + kZhongUtf8},
        {"a\xFF"
         "b",
         "a" + kReplacement + "b"},
        {kZhongGbk, kReplacement + kReplacement},         // GBK bytes are not UTF-8
        {"x\xE4\xB8", "x" + kReplacement + kReplacement}, // a character cut off at the end
        {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement}, // a surrogate
        {std::string("\0\xC0\x80", 3), std::string("\0", 1) + kReplacement + kReplacement},
    };
    for (const auto& c : cases) {
        std::string repaired = RepairUtf8(c.in);
        EXPECT_EQ(repaired, c.out);
        EXPECT_TRUE(IsValidUtf8(repaired));
    }
}

TEST(Gbk, EveryDoubleByteCharacterRoundTrips) {
    std::string all;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F) {
                all.push_back(static_cast<char>(lead));
                all.push_back(static_cast<char>(trail));
            }
    EXPECT_EQ(Utf8ToGbkLossless(GbkToUtf8Lossless(all)), all);
}

TEST(Gbk, LosslessWritesStandInsUnmappableAndMalformedInAnyOrder) {
    const std::string standInFF = GbkToUtf8Lossless("\xFF");
    const std::string emoji = "\xF0\x9F\x98\x80";
    struct Case {
        std::string utf8, gbk;
    } cases[] = {
        {standInFF, "\xFF"},
        {standInFF + standInFF + kZhongUtf8, "\xFF\xFF" + kZhongGbk},
        {kZhongUtf8 + standInFF + "a", kZhongGbk + "\xFF" + "a"},
        {"a" + emoji + standInFF + emoji, "a?\xFF?"},
        // Malformed before, cut off after: a "?" for each byte that starts no character.
        {"\xFF" + standInFF + "\xE4\xB8", "?\xFF??"},
        {std::string("\0", 1) + standInFF, std::string("\0\xFF", 2)},
        // Three-byte forms that are not characters, and stand-ins cut short.
        {"\xED\xA0\x80", "???"},                               // a surrogate
        {"\xE0\x80\x80", "???"},                               // overlong
        {"a" + standInFF.substr(0, 2), "a??"},                 // cut off at the end
        {standInFF.substr(0, 2) + "A" + standInFF, "??A\xFF"}, // a stand-in's lead and a letter
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToGbkLossless(c.utf8), c.gbk);
}

// Text over several of the conversion's output blocks, with ASCII runs of every length between
// characters: both directions agree with iconv's strict conversion.
TEST(Gbk, LosslessAgreesWithIconvOnLongMixedText) {
    std::string utf8;
    for (int run = 0; utf8.size() < 100 * 1024; ++run) {
        utf8.append(static_cast<size_t>(run % 23), static_cast<char>('a' + run % 26));
        utf8 += run % 3 ? kZhongUtf8 : "\xE2\x80\x9C"; // 中 or a curly quote
    }
    std::string gbk;
    ASSERT_TRUE(Utf8ToGbkStrict(utf8, &gbk));
    EXPECT_TRUE(Utf8ToGbkLossless(utf8) == gbk);
    EXPECT_TRUE(GbkToUtf8Lossless(gbk) == utf8);
}

TEST(Gbk, LosslessRoundTripsBinaryBytes) {
    for (unsigned seed : {1u, 7u, 12345u}) {
        std::string bytes(64 * 1024 + seed % 7, '\0');
        unsigned state = seed;
        for (char& c : bytes) {
            state = state * 1664525u + 1013904223u;
            c = static_cast<char>(state >> 24);
        }
        const std::string utf8 = GbkToUtf8Lossless(bytes);
        EXPECT_TRUE(IsValidUtf8(utf8)) << seed;
        EXPECT_TRUE(Utf8ToGbkLossless(utf8) == bytes) << seed;
    }
}

} // namespace
