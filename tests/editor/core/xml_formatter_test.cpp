#include <gtest/gtest.h>

#include <string>

#include "editor/core/xml_formatter.h"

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
        {"comment over lines", "<a>\n<!-- <b>\n<c>\n-->\n</a>", "<a>\n\t<!-- <b>\n\t<c>\n\t-->\n</a>\n"},
        {"quoted closer", "<a x=\"/>\" y='\"'>\n<b/>\n</a>", "<a x=\"/>\" y='\"'>\n\t<b/>\n</a>\n"},
        {"declaration opens", "<?xml version=\"1.0\"?>\n<a/>", "<?xml version=\"1.0\"?>\n\t<a/>\n"},
        {"crlf and blank", "<a>\r\n  \r\n</a>\r\n", "<a>\n\t\n</a>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.in), c.out) << c.name;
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
        {"whole", "<!--x-->", "x"},
        {"around", "a<!--x-->b", "axb"},
        {"opener only", "a<!--", "a"},
        {"closer only", "x-->", "x"},
        {"none", "plain", "plain"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnwrapXmlComment(c.in), c.out) << c.name;
}
