#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <langinfo.h>
#include <string>

#include "services/process_locale.h"
#include "tests/support/desktop_language.h"

namespace {

struct LocaleCase {
    const char* name;
    const char* lang;
    std::vector<std::pair<std::string, std::string>> extra;
    bool fromEnvironment;
    const char* messages; // LC_MESSAGES and LC_TIME afterwards
    const char* time;
};

std::string Category(int category) {
    const char* name = std::setlocale(category, nullptr);
    return name ? name : "";
}

} // namespace

// Every category follows the desktop but numbers, which stay C, and characters, which stay
// UTF-8; a locale that is not installed costs only its own category.
TEST(ProcessLocale, FollowsTheDesktopButNumbersAndCharacterSet) {
    for (const char* needed : {"zh_CN.UTF-8", "zh_CN.GBK", "de_DE.UTF-8"})
        ASSERT_TRUE(testing_support::LocaleInstalled(needed))
            << needed << " is not generated: run scripts/install-deps";

    const LocaleCase cases[] = {
        {"Chinese desktop", "zh_CN.UTF-8", {}, true, "zh_CN.UTF-8", "zh_CN.UTF-8"},
        {"German desktop writes decimal commas",
         "de_DE.UTF-8",
         {},
         true,
         "de_DE.UTF-8",
         "de_DE.UTF-8"},
        {"numbers asked for by name",
         "zh_CN.UTF-8",
         {{"LC_NUMERIC", "de_DE.UTF-8"}},
         true,
         "zh_CN.UTF-8",
         "zh_CN.UTF-8"},
        {"LC_ALL wins over LANG",
         "de_DE.UTF-8",
         {{"LC_ALL", "zh_CN.UTF-8"}},
         true,
         "zh_CN.UTF-8",
         "zh_CN.UTF-8"},
        {"GBK desktop", "zh_CN.GBK", {}, true, "zh_CN.GBK", "zh_CN.GBK"},
        {"plain C", "C", {}, true, "C", "C"},
        {"one category not installed",
         "zh_CN.UTF-8",
         {{"LC_TIME", "xx_YY.UTF-8"}},
         false,
         "zh_CN.UTF-8",
         "C"},
        {"nothing installed", "xx_YY.UTF-8", {}, false, "C", "C"},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ScopedDesktopLanguage desktop(c.lang, c.extra);
        std::setlocale(LC_ALL, "C");
        ProcessLocale locale = SetProcessLocale();
        EXPECT_EQ(locale.fromEnvironment, c.fromEnvironment);
        EXPECT_EQ(locale.messages, c.messages);
        EXPECT_EQ(Category(LC_MESSAGES), c.messages);
        EXPECT_EQ(Category(LC_TIME), c.time);

        EXPECT_EQ(Category(LC_NUMERIC), "C");
        char text[32];
        std::snprintf(text, sizeof text, "%.2f|%g", 0.5, 1234.5);
        EXPECT_STREQ(text, "0.50|1234.5");
        EXPECT_EQ(std::strtod("0.75", nullptr), 0.75);

        EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
        wchar_t wide[4] = {};
        EXPECT_EQ(std::mbstowcs(wide, "中文", 4), 2u);
    }
}
