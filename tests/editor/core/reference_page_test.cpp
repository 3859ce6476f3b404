#include <gtest/gtest.h>

#include <string>

#include "editor/core/reference_page.h"

TEST(ReferencePageTest, TextsBecomeHtmlThatShowsThemAsWritten) {
    struct Case {
        const char* text;
        const char* html;
    } cases[] = {
        {"", ""},
        {"方法名称:tap\n语法:tap(x, y)", "方法名称:tap<br>语法:tap(x, y)"},
        {"a\r\nb", "a<br>b"},
        {"if hp<50 then\n    x = a&b > c\nend\n",
         "if hp&lt;50 then<br>    x = a&amp;b &gt; c<br>end<br>"},
        {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
        {"lone\rcr", "lone\rcr"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FunctionTextToHtml(c.text), c.html) << c.text;
}

TEST(ReferencePageTest, PageHoldsTheElementsTheTextsGoTo) {
    std::string page = FunctionPageHtml();
    for (const char* part : {"id=\"desc\"", "id=\"demoText\"", "id=\"btncopy\"", "方法介绍",
                             "方法例子", "复制代码", "function getDemo"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    EXPECT_NE(page.find(std::string("window.") + kFunctionPageHandler + ".postMessage(\"" +
                        kFunctionPageCopyMessage + "\")"),
              std::string::npos);
}
