#include "project/core/plugin_file.h"

#include "base/gbk.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

std::string Word(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A file from its four words' worth of parts; total, lengths and blobs as given.
std::string Frame(std::uint32_t total, std::uint32_t descLen, const std::string& desc,
                  std::uint32_t codeLen, const std::string& code) {
    return Word(total) + Word(descLen) + desc + Word(codeLen) + code;
}

} // namespace

TEST(PluginFileTest, AcceptsAndRefusesFrames) {
    const std::string d = "<d/>", c = "CODE";
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    const Case cases[] = {
        {"well formed", FormatPluginFile(d, c), true},
        {"three bytes", std::string("\x03\0\0", 3), false},
        {"empty", "", false},
        {"total one more than the length", Frame(21, 4, d, 4, c), false},
        {"total one less than the length", Frame(19, 4, d, 4, c), false},
        {"description length 0", Frame(12 + 4, 0, "", 4, c), false},
        {"code length 0", Frame(12 + 4, 4, d, 0, ""), false},
        {"code longer than what follows", Frame(20, 4, d, 5, c), false},
        {"description longer than the file", Frame(20, 0xFFFFFFF0u, d, 4, c), false},
        {"description eats the code length", Frame(20, 12, d, 4, c), false},
        {"description leaves no room for a code length", Frame(20, 13, d, 4, c), false},
        {"length field cut short", Word(6) + std::string("\x01\0", 2), false},
        {"slack after the code is allowed", Frame(24, 4, d, 4, c) + "tail", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PluginFile p;
        EXPECT_EQ(p.LoadPluginBytes(k.bytes), k.ok);
        if (k.ok) {
            EXPECT_EQ(p.description, d);
            EXPECT_EQ(p.code, c);
        } else {
            EXPECT_TRUE(p.description.empty());
            EXPECT_TRUE(p.code.empty());
        }
    }
}

TEST(PluginFileTest, SaveAndLoadRoundTrip) {
    TempDir dir;
    std::string desc = (dir / "desc.xml").string(), code = (dir / "code.bin").string();
    std::string luae = (dir / "ocr.luae").string();
    std::string codeBytes(100, '\x1b');
    WriteFileBytes(code, codeBytes);

    // No description file: the declaration alone.
    ASSERT_TRUE(SavePluginFile(luae, desc, code));
    std::string bytes = ReadFileBytes(luae);
    EXPECT_EQ(bytes.size(), 12u + 54u + 100u);
    PluginFile p;
    ASSERT_TRUE(p.LoadPluginFile(luae));
    EXPECT_EQ(p.description, kPluginEmptyDescription);
    EXPECT_EQ(p.code, codeBytes);

    WriteFileBytes(desc, "<symbol/>");
    ASSERT_TRUE(SavePluginFile(luae, desc, code));
    ASSERT_TRUE(p.LoadPluginFile(luae));
    EXPECT_EQ(p.description, "<symbol/>");

    p.FreePluginFile();
    EXPECT_TRUE(p.description.empty() && p.code.empty());
}

TEST(PluginFileTest, SavingWithoutCodeWritesNothing) {
    TempDir dir;
    std::string luae = (dir / "p.luae").string();
    EXPECT_FALSE(SavePluginFile(luae, "", (dir / "none").string()));
    WriteFileBytes(dir / "empty", "");
    EXPECT_FALSE(SavePluginFile(luae, "", (dir / "empty").string()));
    EXPECT_FALSE(std::filesystem::exists(luae));
    // An earlier plug-in stays as it was when a new save fails.
    WriteFileBytes(luae, "old");
    EXPECT_FALSE(SavePluginFile(luae, "", (dir / "none").string()));
    EXPECT_EQ(ReadFileBytes(luae), "old");
}

TEST(PluginFileTest, AFolderIsNotAPluginFile) {
    TempDir dir;
    std::filesystem::create_directory(dir / "x.luae");
    PluginFile p;
    EXPECT_FALSE(p.LoadPluginFile((dir / "x.luae").string()));
    EXPECT_FALSE(p.LoadPluginFile((dir / "missing.luae").string()));
    WriteFileBytes(dir / "code", "c");
    EXPECT_FALSE(SavePluginFile((dir / "x.luae").string(), "", (dir / "code").string()));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "x.luae"));
}

TEST(PluginFileTest, ParsesFunctionDescriptions) {
    const std::string xml = Utf8ToGbk(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<symbol>\n"
        "    <category name=\"插件方法\" type=\"plugin\">\n"
        "        <element name=\"ocr\" data=\"ocr(a)\\nend\\tx\">\n"
        "            <tip>\n识别文字\n</tip>\n"
        "            <demo>ocr(1)</demo>\n"
        "        </element>\n"
        "        <element name=\"find\" data=\"\"><tip>first</tip></element>\n"
        "        <element name=\"find\" data=\"f2\"><tip>second</tip><demo>d2</demo></element>\n"
        "    </category>\n"
        "</symbol>\n");
    PluginFile p;
    ASSERT_TRUE(p.LoadPluginBytes(FormatPluginFile(xml, "c")));
    std::map<std::string, Symbol> symbols;
    symbols["find"].kind = 0;
    EXPECT_EQ(p.ParsePluginApi(&symbols), 0);
    ASSERT_EQ(symbols.size(), 2u);
    const Symbol& ocr = symbols["ocr"];
    EXPECT_EQ(ocr.kind, kSymbolPlugin);
    EXPECT_EQ(ocr.tip, "识别文字");
    EXPECT_EQ(ocr.data, "ocr(a)\nend\tx");
    EXPECT_EQ(ocr.demo, "ocr(1)");
    EXPECT_EQ(ocr.category, "插件方法");
    const Symbol& find = symbols["find"];
    EXPECT_EQ(find.kind, kSymbolPlugin);
    EXPECT_EQ(find.tip, "second");
    EXPECT_EQ(find.data, "f2");
    EXPECT_EQ(find.demo, "d2");
}

TEST(PluginFileTest, DescriptionsThatDoNotParseAddNothing) {
    std::string crowded = "<symbol><category name=\"c\" type=\"plugin\"><element name=\"f\"";
    for (int i = 0; i < 300; ++i)
        crowded += " a" + std::to_string(i) + "=\"\"";
    crowded += "><tip>t</tip></element></category></symbol>";
    for (const std::string& desc : {std::string(kPluginEmptyDescription), std::string("<symbol"),
                                    std::string("<symbol><category type=\"plugin\"/></symbol>"),
                                    crowded}) {
        PluginFile p;
        ASSERT_TRUE(p.LoadPluginBytes(FormatPluginFile(desc, "c")));
        std::map<std::string, Symbol> symbols;
        p.ParsePluginApi(&symbols);
        EXPECT_TRUE(symbols.empty()) << desc;
    }
    PluginFile empty;
    std::map<std::string, Symbol> symbols;
    EXPECT_EQ(empty.ParsePluginApi(&symbols), 0);
    EXPECT_TRUE(symbols.empty());
}
