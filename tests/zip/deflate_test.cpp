#include <gtest/gtest.h>

#include "tests/zip/zip_test_util.h"
#include "zip/crc32.h"

using namespace ziptest;

namespace {

void ExpectRoundTrip(const std::string& in, const std::string& what) {
    std::string packed = Deflate(in);
    ASSERT_NE(packed, "<failed>") << what;
    std::string back = Inflate(packed, in.size());
    ASSERT_EQ(back.size(), in.size()) << what << ": " << back.substr(0, 40);
    EXPECT_TRUE(back == in) << what;
}

} // namespace

TEST(Deflate, EmptyInputIsOneFixedBlockWithOnlyEndOfBlock) {
    EXPECT_EQ(Deflate(""), std::string("\x03\x00", 2));
}

TEST(Deflate, RoundTripsAcrossSizesAndShapes) {
    struct Case {
        std::string what;
        std::string data;
    };
    std::vector<Case> cases = {
        {"one byte", "a"},
        {"two bytes", "ab"},
        {"three equal", "aaa"},
        {"run of 259", std::string(259, 'z')},
        {"zeros 1 MB", std::string(1 << 20, '\0')},
        {"random 1 MB", RandomBytes(1 << 20, 1)},
        {"text 3 MB", TextCorpus(3 << 20)},
        {"random then zeros", RandomBytes(70000, 2) + std::string(100000, '\0')},
        {"zeros then random", std::string(100000, '\0') + RandomBytes(70000, 3)},
        {"period 32768",
         [] {
             std::string block = RandomBytes(32768, 4);
             return block + block + block;
         }()},
    };
    // Sizes around the window, slide point, look-ahead and block limits.
    for (size_t n :
         {261u,   262u,   263u,   4095u,  4096u,  4097u,  32505u, 32506u, 32507u, 32767u,
          32768u, 32769u, 65273u, 65274u, 65275u, 65535u, 65536u, 65537u, 98304u, 131072u + 1}) {
        cases.push_back({"text " + std::to_string(n), TextCorpus(n, static_cast<unsigned>(n))});
        cases.push_back({"random " + std::to_string(n), RandomBytes(n, static_cast<unsigned>(n))});
    }
    for (const Case& c : cases)
        ExpectRoundTrip(c.data, c.what);
}

TEST(Deflate, ShortReadsGiveTheSameStream) {
    std::string in = TextCorpus(300000, 11);
    EXPECT_EQ(Deflate(in, 1000), Deflate(in));
    EXPECT_EQ(Inflate(Deflate(in, 7), in.size()), in);
}

TEST(Deflate, IncompressibleInputComesOutAsStoredBlocks) {
    std::string in = RandomBytes(100000, 5);
    std::string packed = Deflate(in);
    ASSERT_EQ(Inflate(packed, in.size()), in);
    // First block header: bit 0 final, bits 1-2 type 00 (stored).
    EXPECT_EQ((static_cast<uint8_t>(packed[0]) >> 1) & 3, 0);
    EXPECT_LT(packed.size(), in.size() + 64);
}

TEST(Deflate, SingleBlockOutputIsByteIdenticalToZlibLevel8) {
    // Same match finder limits, lazy rule, "too far" rule and block-type choice as zlib at
    // level 8, so while the input fits one block the streams agree byte for byte.
    std::string filler = RandomBytes(5000, 6);
    for (auto& c : filler)
        c = static_cast<char>('A' + (static_cast<uint8_t>(c) % 20));
    std::vector<std::string> inputs = {
        "a",
        "xyz" + filler + "xyz", // a length-3 match 5000 bytes back must go out as literals
        "xyz" + filler.substr(0, 1000) + "xyz",
        std::string(3000, 'q'),
        RandomBytes(3000, 8),
        TextCorpus(10000, 9),
        TextCorpus(60000, 10),
        // Long chains whose best matches reach 8, 16 and 258 bytes, where the match finder
        // leaves the 3-byte chain for its longer ones.
        ScriptCorpus(60000, 12),
        [] {
            std::string rows;
            for (int i = 0; rows.size() < 50000; i++)
                rows += std::string(40 + i % 50, static_cast<char>('a' + i % 3)) +
                        std::to_string(i % 7) + TextCorpus(9, i).substr(0, i % 9);
            return rows;
        }(),
        // Runs of one byte of many lengths, some longer than a match and one past the window:
        // the match finder steps over each older run at once, and the chain limit ends some walks
        // inside a run.
        [] {
            std::string runs;
            for (int i = 0; runs.size() < 60000; i++)
                runs += std::string(3 + (i * 37) % 300, 'r') + static_cast<char>('0' + i % 5);
            return runs + std::string(40000, 'r') + "x" + std::string(257, 'r');
        }(),
        [] {
            std::string runs;
            for (int i = 0; runs.size() < 60000; i++)
                runs += std::string(8 + i % 23, static_cast<char>(i % 2)) + "!";
            return runs;
        }(),
        // Past the window's slide, where the longer chains slide with the 3-byte chain, or
        // start over when a stretch that never asked for them (a long run) has left the window.
        ScriptCorpus(70000, 13) + ScriptCorpus(30000, 13),
        TextCorpus(30000, 14) + std::string(100000, '\0') + TextCorpus(30000, 14),
    };
    for (const std::string& in : inputs)
        EXPECT_TRUE(Deflate(in) == ZlibDeflate8(in)) << in.size();
}

TEST(Deflate, TwentyMegabytesOfTextMatchZlibLevel8Size) {
    std::string in = ScriptCorpus(20 << 20);
    std::string ours = Deflate(in);
    ASSERT_EQ(Inflate(ours, in.size()), in);
    std::string zlib8 = ZlibDeflate8(in);
    double ratio = static_cast<double>(ours.size()) / static_cast<double>(zlib8.size());
    EXPECT_NEAR(ratio, 1.0, 0.01) << ours.size() << " vs zlib " << zlib8.size();
}

TEST(Deflate, SizesStayWithinOnePercentOfZlibLevel8) {
    for (const std::string& in :
         {TextCorpus(1 << 20, 21), std::string(1 << 20, '\0'), RandomBytes(1 << 20, 22)}) {
        std::string ours = Deflate(in);
        std::string zlib8 = ZlibDeflate8(in);
        double ratio = static_cast<double>(ours.size()) / static_cast<double>(zlib8.size());
        EXPECT_NEAR(ratio, 1.0, 0.01) << ours.size() << " vs zlib " << zlib8.size();
    }
}

TEST(Crc32, MatchesZlibAtEveryLengthAndAlignmentAndInPieces) {
    std::string data = RandomBytes(4096 + 64, 30);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    for (size_t offset = 0; offset < 16; offset++) {
        for (size_t length : {0u, 1u, 7u, 15u, 16u, 17u, 31u, 33u, 63u, 64u, 65u, 79u, 80u, 100u,
                              127u, 128u, 129u, 1000u, 4096u}) {
            uLong expected = crc32(0, bytes + offset, static_cast<uInt>(length));
            EXPECT_EQ(ZipCrc32(0, bytes + offset, length), expected) << offset << "+" << length;
        }
    }
    // Piece by piece gives the CRC of the whole.
    uint32_t crc = 0;
    for (size_t at = 0; at < 4096; at += 13)
        crc = ZipCrc32(crc, bytes + at, std::min<size_t>(13, 4096 - at));
    EXPECT_EQ(crc, crc32(0, bytes, 4096));
}
