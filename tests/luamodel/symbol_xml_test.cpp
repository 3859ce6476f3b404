#include "luamodel/symbol_xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/gbk.h"

namespace {

struct Read {
    SymbolXmlResult result;
    std::vector<Symbol> symbols;
};

// The library and plug-in descriptions are GBK; the fixtures are written in UTF-8 and stored
// the way those files are.
Read ReadUtf8(const std::string& utf8, SymbolXmlSource source = SymbolXmlSource::kLibrary) {
    Read read;
    read.result = ReadSymbolXml(Utf8ToGbk(utf8), source,
                                [&read](Symbol&& s) { read.symbols.push_back(std::move(s)); });
    return read;
}

TEST(SymbolXmlTest, ReadsTheLibraryLayout) {
    const Read read = ReadUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                               "<symbol>\r\n"
                               "\t<category name=\"触控方法\" type=\"function\">\r\n"
                               "\t\t<element name=\"tap\" data=\"tap(100,100)\">\r\n"
                               "\t\t\t<tip>\r\n方法名称:tap\r\n语法:tap(x, y)\r\n</tip>\r\n"
                               "\t\t\t<demo>\r\ntap(1, 2)\r\n</demo>\r\n"
                               "\t\t</element>\r\n"
                               "\t</category>\r\n"
                               "\t<category name=\"UI相关标签\" type=\"uielement\">\r\n"
                               "\t\t<element name=\"按钮\" data=\"<按钮 id=&quot;b&quot;/>\">\r\n"
                               "\t\t\t<tip/>\r\n\t\t\t<demo/>\r\n"
                               "\t\t</element>\r\n"
                               "\t</category>\r\n"
                               "</symbol>\r\n");
    ASSERT_EQ(read.result.status, SymbolXmlStatus::kOk);
    ASSERT_EQ(read.symbols.size(), 2u);
    const Symbol& tap = read.symbols[0];
    EXPECT_EQ(tap.kind, kSymbolFunction);
    EXPECT_EQ(tap.name, "tap");
    EXPECT_EQ(tap.data, "tap(100,100)");
    EXPECT_EQ(tap.category, "触控方法");
    EXPECT_EQ(tap.tip, "方法名称:tap\n语法:tap(x, y)"); // CR LF read as LF, outer LFs dropped
    EXPECT_EQ(tap.demo, "tap(1, 2)");
    const Symbol& button = read.symbols[1];
    EXPECT_EQ(button.kind, kSymbolUiElement);
    EXPECT_EQ(button.data, "<按钮 id=\"b\"/>"); // raw < and > inside the attribute
    EXPECT_EQ(button.tip, "");
    EXPECT_EQ(button.demo, "");
}

TEST(SymbolXmlTest, CategoryTypesGiveKinds) {
    struct Case {
        const char* type;
        int library;
        int plugin;
    };
    const Case cases[] = {
        {"function", 0, 0}, {"globalvar", 1, 1}, {"localvar", 2, 2}, {"uielement", 3, 3},
        {"plugin", 5, 4},   {"Function", 5, 5},  {"", 5, 5},         {"other", 5, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SymbolKindOfType(c.type, SymbolXmlSource::kLibrary), c.library) << c.type;
        EXPECT_EQ(SymbolKindOfType(c.type, SymbolXmlSource::kPlugin), c.plugin) << c.type;
    }
    const std::string xml = "<symbol><category name=\"插件方法\" type=\"plugin\">"
                            "<element name=\"f\" data=\"\"><tip/><demo/></element>"
                            "</category></symbol>";
    EXPECT_EQ(ReadUtf8(xml, SymbolXmlSource::kPlugin).symbols.at(0).kind, kSymbolPlugin);
    EXPECT_EQ(ReadUtf8(xml, SymbolXmlSource::kLibrary).symbols.at(0).kind, kSymbolOther);
}

TEST(SymbolXmlTest, DataEscapesAndTextTrimming) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case escapes[] = {
        {"", ""},
        {"if then\\n\\nend", "if then\n\nend"},
        {"<a\\n\\tb=&quot;1&quot;>", "<a\n\tb=\"1\">"},
        {"\\\\n", "\\\n"},    // a backslash before the escape stays
        {"a\\", "a\\"},       // a lone trailing backslash stays
        {"\\x\\N", "\\x\\N"}, // only n and t are escapes
    };
    for (const Case& c : escapes) {
        const Read read = ReadUtf8("<symbol><category name=\"c\" type=\"function\">"
                                   "<element name=\"e\" data=\"" +
                                   c.in + "\"/></category></symbol>");
        ASSERT_EQ(read.symbols.size(), 1u);
        EXPECT_EQ(read.symbols[0].data, c.out) << c.in;
    }
    const Case texts[] = {
        {"\nx\n", "x"},
        {"\n\nx\n\n", "\nx\n"}, // one line feed each side only
        {"x", "x"},
        {"\n", ""},
        {"  x  ", "  x  "},
        {"a &lt; b &amp;&amp; c", "a < b && c"},
        {"<![CDATA[\nif a < b then end\n]]>", "if a < b then end"},
        {"<!--c-->x", ""}, // the first node is not text
        {"<b>x</b>", ""},
    };
    for (const Case& c : texts) {
        const Read read =
            ReadUtf8("<symbol><category name=\"c\" type=\"function\">"
                     "<element name=\"e\" data=\"\"><tip>" +
                     c.in + "</tip><demo>" + c.in + "</demo></element></category></symbol>");
        ASSERT_EQ(read.symbols.size(), 1u) << c.in;
        EXPECT_EQ(read.symbols[0].tip, c.out) << c.in;
        EXPECT_EQ(read.symbols[0].demo, c.out) << c.in;
    }
}

TEST(SymbolXmlTest, GbkTrailBackslashIsNeverAnEscape) {
    // "乗" is 0x81 0x5C in GBK: its second byte is a backslash.
    const Read read = ReadUtf8("<symbol><category name=\"c\" type=\"function\">"
                               "<element name=\"乗n\" data=\"乗n乗t\\n\"/></category></symbol>");
    ASSERT_EQ(read.symbols.size(), 1u);
    EXPECT_EQ(read.symbols[0].name, "乗n");
    EXPECT_EQ(read.symbols[0].data, "乗n乗t\n");
}

TEST(SymbolXmlTest, MissingPartsReadAsEmptyAndNamelessElementsAreSkipped) {
    const Read read = ReadUtf8("<symbol>"
                               "<category><element name=\"bare\"/></category>"
                               "<category name=\"c\" type=\"function\">"
                               "<element data=\"x()\"><tip>t</tip></element>"
                               "<element name=\"\" data=\"y()\"/>"
                               "<element name=\"z\"><demo>d</demo></element>"
                               "<element name=\"z\" data=\"again\"/>"
                               "</category></symbol>");
    ASSERT_EQ(read.result.status, SymbolXmlStatus::kOk);
    EXPECT_EQ(read.result.skipped, 2u);
    EXPECT_EQ(read.result.symbols, 3u);
    ASSERT_EQ(read.symbols.size(), 3u);
    EXPECT_EQ(read.symbols[0].name, "bare");
    EXPECT_EQ(read.symbols[0].kind, kSymbolOther);
    EXPECT_EQ(read.symbols[0].category, "");
    EXPECT_EQ(read.symbols[0].data, "");
    EXPECT_EQ(read.symbols[1].name, "z");
    EXPECT_EQ(read.symbols[1].tip, "");
    EXPECT_EQ(read.symbols[1].demo, "d");
    // Duplicates are handed on in order; the caller decides.
    EXPECT_EQ(read.symbols[2].data, "again");
}

TEST(SymbolXmlTest, WalksSiblingsAfterTheFirstCategoryAndElementWhateverTheirNames) {
    const Read read = ReadUtf8("<symbol>"
                               "<note><element name=\"ignored\"/></note>"
                               "<category name=\"a\" type=\"function\">"
                               "<note name=\"ignored too\"/>"
                               "<element name=\"e1\"/><item name=\"e2\"/></category>"
                               "<group name=\"b\" type=\"localvar\"><element name=\"e3\"/></group>"
                               "</symbol>");
    ASSERT_EQ(read.symbols.size(), 3u);
    EXPECT_EQ(read.symbols[0].name, "e1");
    EXPECT_EQ(read.symbols[1].name, "e2");
    EXPECT_EQ(read.symbols[2].name, "e3");
    EXPECT_EQ(read.symbols[2].kind, kSymbolLocalVar);
    EXPECT_EQ(read.symbols[2].category, "b");
}

TEST(SymbolXmlTest, BrokenInputGivesAClearResultAndNoSymbols) {
    struct Case {
        const char* label;
        std::string xml;
        SymbolXmlStatus status;
    };
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<category name=\"c\" type=\"function\">";
    const Case cases[] = {
        {"empty", "", SymbolXmlStatus::kMalformed},
        {"unclosed", "<symbol><category name=\"c\" type=\"function\"><element name=\"x\"/>",
         SymbolXmlStatus::kMalformed},
        {"mismatched", "<symbol><category></symbol></category>", SymbolXmlStatus::kMalformed},
        {"unquoted", "<symbol><category name=c/></symbol>", SymbolXmlStatus::kMalformed},
        {"declaration only", "<?xml version=\"1.0\"?>", SymbolXmlStatus::kNoRoot},
        {"comment only", "<!-- nothing -->", SymbolXmlStatus::kNoRoot},
        {"deep nesting", "<symbol>" + deep, SymbolXmlStatus::kMalformed},
        {"binary", std::string("\0\x01\x02<", 4), SymbolXmlStatus::kMalformed},
    };
    for (const Case& c : cases) {
        const Read read = ReadUtf8(c.xml);
        EXPECT_EQ(read.result.status, c.status) << c.label;
        EXPECT_TRUE(read.symbols.empty()) << c.label;
    }
    EXPECT_FALSE(ReadUtf8("<a").result.error.empty());
}

TEST(SymbolXmlTest, EmptyRootOrCategoriesGiveNothing) {
    for (const char* xml :
         {"<symbol/>", "<symbol><category name=\"c\" type=\"function\"/></symbol>",
          "<symbol>text only</symbol>"}) {
        const Read read = ReadUtf8(xml);
        EXPECT_EQ(read.result.status, SymbolXmlStatus::kOk) << xml;
        EXPECT_TRUE(read.symbols.empty()) << xml;
    }
}

} // namespace
