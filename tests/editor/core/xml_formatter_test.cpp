#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "editor/core/xml_formatter.h"
#include "tests/editor/core/format_corpus.h"

namespace {

std::string Format(const std::string& text) {
    XmlFormatter formatter;
    return FormatXmlSource(formatter, text);
}

struct Case {
    const char* name;
    std::string in;
    std::string out;
};

} // namespace

TEST(XmlFormatter, Table) {
    const Case cases[] = {
        {"empty", "", ""},
        {"attributes on the next line", "<窗口\n宽度=\"1\">\n<按钮 id=\"a\"/>\n</窗口>",
         "<窗口\n\t宽度=\"1\">\n\t<按钮 id=\"a\"/>\n</窗口>\n"},
        {"level moves by one", "<a><b>\n</b>\n</a>\nx", "<a><b>\n</b>\n</a>\nx\n"},
        {"comment over lines", "<a>\n<!-- <b>\n<c>\n-->\n</a>",
         "<a>\n\t<!-- <b>\n\t<c>\n\t-->\n</a>\n"},
        {"quoted closer", "<a x=\"/>\" y='\"'>\n<b/>\n</a>", "<a x=\"/>\" y='\"'>\n\t<b/>\n</a>\n"},
        {"declaration opens", "<?xml version=\"1.0\"?>\n<a/>", "<?xml version=\"1.0\"?>\n\t<a/>\n"},
        {"crlf and blank", "<a>\r\n  \r\n</a>\r\n", "<a>\n\t\n</a>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.in), c.out) << c.name;
}

// An attribute value's white space is part of it, also where the value runs over lines; the
// markup around it is re-indented as ever.
TEST(XmlFormatter, AttributeValuesSpanningLinesKeepTheirBytes) {
    const Case cases[] = {
        {"value over lines", "<a>\n<b t=\"x\n    y  \n  z\"/>\n<c/>\n</a>",
         "<a>\n\t<b t=\"x\n    y  \n  z\"/>\n\t<c/>\n</a>\n"},
        {"apostrophes", "<a>\n  <b t='1\n   2'\n  u=\"3\"/>\n</a>",
         "<a>\n\t<b t='1\n   2'\n\tu=\"3\"/>\n</a>\n"},
        {"markup inside a value", "<a t=\"<b>\n  </b>\">\n<c/>\n</a>",
         "<a t=\"<b>\n  </b>\">\n\t<c/>\n</a>\n"},
        // An apostrophe in text opens no value; text over lines is data (below) and keeps its
        // bytes, the line of the tag after it included.
        {"quote outside a tag", "<a>\n<t>it's</t>\n<b/>\n</a>",
         "<a>\n\t<t>it's</t>\n\t<b/>\n</a>\n"},
        {"quote in text over lines", "<a>\nit's\n<b/>\n</a>", "<a>\nit's\n<b/>\n</a>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.in), c.out) << c.name;
}

// Only the white space between elements is layout. Text that holds more than white space, CDATA
// sections and everything inside xml:space="preserve" are data: the lines they run over keep
// their bytes, and no tab is put into them.
TEST(XmlFormatter, TextCDataAndPreservedSpaceKeepTheirBytes) {
    const Case cases[] = {
        {"text over lines", "<a>\n<t>\n   two  \n  lines\n</t>\n<b/>\n</a>",
         "<a>\n\t<t>\n   two  \n  lines\n</t>\n\t<b/>\n</a>\n"},
        {"text between elements", "<a>\n  <b/>\n  text\n  <c/>\n</a>",
         "<a>\n\t<b/>\n  text\n  <c/>\n</a>\n"},
        {"CDATA opens nothing", "<a>\n<s><![CDATA[\n  if a < b then <c>\n]]></s>\n<b/>\n</a>",
         "<a>\n\t<s><![CDATA[\n  if a < b then <c>\n]]></s>\n\t<b/>\n</a>\n"},
        {"CDATA with white space around", "<a>\n  <![CDATA[x]]>\n</a>",
         "<a>\n  <![CDATA[x]]>\n</a>\n"},
        {"preserved space",
         "<a>\n<p xml:space=\"preserve\">\n  <q>\n    x</q>\n  </p>\n  <b/>\n</a>",
         "<a>\n\t<p xml:space=\"preserve\">\n  <q>\n    x</q>\n  </p>\n\t<b/>\n</a>\n"},
        {"default inside preserve",
         "<p xml:space='preserve'>\n <q xml:space='default'>\n <r/>\n </q>\n</p>",
         "<p xml:space='preserve'>\n <q xml:space='default'>\n\t\t<r/>\n\t</q>\n</p>\n"},
        {"default on its own", "<a xml:space='default'>\n<b/>\n</a>",
         "<a xml:space='default'>\n\t<b/>\n</a>\n"},
        {"white space only", "<a>\n    \n  <b/>  \n</a>", "<a>\n\t\n\t<b/>\n</a>\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.in), c.out) << c.name;
        EXPECT_EQ(Format(c.out), c.out) << c.name << ", formatted again";
    }
}

TEST(XmlFormatter, WellFormedness) {
    EXPECT_TRUE(IsWellFormedXml("<a b=\"<x>\"/>"));
    EXPECT_TRUE(IsWellFormedXml("<窗口 宽度=\"1\"><按钮/></窗口>"));
    EXPECT_FALSE(IsWellFormedXml("<a>"));
    EXPECT_FALSE(IsWellFormedXml("<a></b>"));
}

TEST(XmlComment, WrapAndUnwrap) {
    EXPECT_EQ(WrapXmlComment(""), "");
    EXPECT_EQ(WrapXmlComment("<a/>"), "<!--<a/>-->");
    const Case cases[] = {
        {"whole", "<!--x-->", "x"},    {"around", "a<!--x-->b", "axb"},
        {"opener only", "a<!--", "a"}, {"closer only", "x-->", "x"},
        {"none", "plain", "plain"},    {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnwrapXmlComment(c.in), c.out) << c.name;
}

namespace {

// Seeded random layouts built from the pieces the formatter reacts to: tags that open, close and
// close themselves, declarations, comments, quoted attribute values, white space of every kind,
// line ends and Chinese names.
std::vector<std::string> RandomXmlCorpus() {
    const std::vector<std::string> pieces = {
        "<窗口",  "<a",          "<b x=\"1\"", ">",
        "/>",     "</a>",        "</窗口>",    "<?xml version=\"1.0\"?>",
        "<!--",   "-->",         "\"",         "'",
        "\"/>\"", "宽度=\"-1\"", "text",       "<",
        "/",      "=",           "按钮",       " ",
        "  ",     "\t",          "\v",         "\f",
        "\n",     "\n",          "\r\n",       "\r",
        "\n\n",
    };
    return format_test::RandomCorpus(pieces);
}

} // namespace

// Formatting only moves white space, and a formatted layout is already formatted.
TEST(XmlFormatter, RandomLayoutsKeepTheirTextAndFormatOnce) {
    for (const std::string& text : RandomXmlCorpus()) {
        SCOPED_TRACE(testing::PrintToString(text));
        const std::string once = Format(text);
        EXPECT_EQ(format_test::WithoutWhiteSpace(once), format_test::WithoutWhiteSpace(text));
        EXPECT_EQ(Format(once), once);
    }
}
