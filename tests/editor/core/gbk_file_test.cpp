#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "base/gbk.h"
#include "editor/core/gbk_file.h"
#include "tests/support/test_support.h"

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

std::string ReadAll(const std::string& path, int* pieces = nullptr) {
    std::string text;
    std::string error;
    int count = 0;
    EXPECT_TRUE(ReadGbkFileAsUtf8(
        path, [&](std::string_view piece) { text.append(piece), ++count; }, &error))
        << error;
    if (pieces)
        *pieces = count;
    return text;
}

// Every byte value alone, every GBK double-byte code and the edges around them.
std::string AllByteShapes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.push_back(static_cast<char>(b));
        bytes.push_back('\n');
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            bytes.push_back(static_cast<char>(lead));
            bytes.push_back(static_cast<char>(trail));
        }
    bytes += "\x81"; // a lead byte at the very end
    return bytes;
}

} // namespace

TEST(GbkFile, RoundTripsAnyBytesExactly) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"ascii", "print(1)\r\n"},
        {"chinese", "-- \xC4\xE3\xBA\xC3\r\n"},
        {"invalid", "\x80\xFF\x81\x30\xFE"},
        {"nul", std::string("a\0b", 3)},
        {"4095", std::string(4094, 'x') + "\n"},
        {"4096", std::string(4095, 'x') + "\xC4"},
        {"shapes", AllByteShapes()},
    };
    for (const Case& c : cases) {
        std::string path = (dir / c.name).string();
        WriteFileBytes(path, c.bytes);
        std::string text = ReadAll(path);
        EXPECT_EQ(text, GbkToUtf8Lossless(c.bytes)) << c.name;
        std::string copy = (dir / (std::string(c.name) + ".out")).string();
        std::string error;
        ASSERT_TRUE(WriteUtf8AsGbkFile(copy, text, &error)) << error;
        EXPECT_EQ(ReadFileBytes(copy), c.bytes) << c.name;
    }
}

TEST(GbkFile, LargeFilesArriveInPiecesThatDecodeAsTheWhole) {
    TempDir dir;
    std::string bytes;
    // Double-byte characters straddle every piece boundary some time.
    while (bytes.size() < 3 * 1024 * 1024) {
        bytes += "\xC4\xE3\xBA\xC3x";
        if (bytes.size() % 977 < 5)
            bytes += '\n';
    }
    std::string path = (dir / "big.lua").string();
    WriteFileBytes(path, bytes);
    int pieces = 0;
    std::string text = ReadAll(path, &pieces);
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(text, GbkToUtf8Lossless(bytes));
    std::string error;
    ASSERT_TRUE(WriteUtf8AsGbkFile(path, text, &error)) << error;
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST(GbkFile, SafePrefixes) {
    EXPECT_EQ(GbkSafePrefix(""), 0u);
    EXPECT_EQ(GbkSafePrefix("\xC4\xE3"), 0u);
    EXPECT_EQ(GbkSafePrefix("a\n\xC4"), 2u);
    // '@' (0x40) can be a trail byte: no boundary after it.
    EXPECT_EQ(GbkSafePrefix(" \x81@"), 1u);
    EXPECT_EQ(Utf8SafePrefix(""), 0u);
    EXPECT_EQ(Utf8SafePrefix("ab"), 1u);
    EXPECT_EQ(Utf8SafePrefix("a\xE4\xBD"), 1u);
    EXPECT_EQ(Utf8SafePrefix("\xBD\xBD"), 0u);
}

TEST(GbkFile, FailedWriteLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    std::string path = (dir / "a.lua").string();
    WriteFileBytes(path, "old");
    ::chmod(path.c_str(), 0444);
    std::string error;
    if (::geteuid() != 0) {
        EXPECT_FALSE(WriteUtf8AsGbkFile(path, "new", &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(ReadFileBytes(path), "old");
    }
    // A folder that does not exist.
    std::string missing = (dir / "no" / "b.lua").string();
    EXPECT_FALSE(WriteUtf8AsGbkFile(missing, "new", &error));
    ::chmod(path.c_str(), 0644);
    int entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++entries, (void)entry;
    EXPECT_EQ(entries, 1);
}

TEST(GbkFile, WriteKeepsPermissionsAndWritesThroughLinks) {
    TempDir dir;
    std::string real = (dir / "real.lua").string();
    std::string link = (dir / "link.lua").string();
    WriteFileBytes(real, "old");
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, link);
    std::string error;
    ASSERT_TRUE(WriteUtf8AsGbkFile(link, "你好", &error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(real), "\xC4\xE3\xBA\xC3");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(GbkFile, MissingFileIsAnError) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(ReadGbkFileAsUtf8((dir / "none").string(), [](std::string_view) {}, &error));
    EXPECT_FALSE(error.empty());
}

namespace {

const std::string kScriptText = "print(\"中文\")\n-- 注释\n";

// The editor opens each kind readable and saves it back byte for byte, also when the file is
// larger than the pieces it is read in and a character straddles two of them.
TEST(ScriptFile, EditorFilesRoundTripLosslessly) {
    std::string big;
    while (big.size() < 600 * 1024)
        big += "x" + kScriptText; // the odd length moves characters across piece boundaries
    struct Case {
        const char* what;
        std::string bytes;
        std::string text; // what the editor shows
        ScriptEncoding encoding;
    } cases[] = {
        {"GBK", Utf8ToGbk(kScriptText), kScriptText, ScriptEncoding::kGbk},
        {"UTF-8", kScriptText, kScriptText, ScriptEncoding::kUtf8},
        {"UTF-8 with a mark", std::string(kUtf8Bom) + kScriptText, kScriptText,
         ScriptEncoding::kUtf8Bom},
        {"large UTF-8", big, big, ScriptEncoding::kUtf8},
        {"large UTF-8 with a mark", std::string(kUtf8Bom) + big, big, ScriptEncoding::kUtf8Bom},
        {"large GBK", Utf8ToGbk(big), big, ScriptEncoding::kGbk},
        {"a mark before GBK bytes", std::string(kUtf8Bom) + Utf8ToGbk(kScriptText),
         Utf8ToGbk(kScriptText), ScriptEncoding::kUtf8Bom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string path = (dir / "a.lua").string();
        WriteFileBytes(path, c.bytes);
        std::string text, error;
        ScriptEncoding encoding = ScriptEncoding::kGbk;
        ASSERT_TRUE(ReadScriptFileAsUtf8(
            path,
            [&](std::string_view piece) {
                // Pieces end on character boundaries: each one stands on its own.
                if (IsValidUtf8(c.text)) {
                    EXPECT_TRUE(IsValidUtf8(piece));
                }
                text.append(piece);
            },
            &encoding, &error))
            << error;
        EXPECT_EQ(encoding, c.encoding);
        EXPECT_TRUE(text == c.text) << "text differs";
        ASSERT_TRUE(WriteUtf8ScriptFile(path, text, encoding, &error)) << error;
        EXPECT_TRUE(ReadFileBytes(path) == c.bytes) << "bytes differ";
    }
}

} // namespace
