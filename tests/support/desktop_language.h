#pragma once

// Tests that run part of the program as a user whose desktop speaks another language.

#include <clocale>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <locale.h>

namespace testing_support {

// True when the C library has the locale ("zh_CN.UTF-8"); scripts/install-deps generates the
// ones the tests use.
inline bool LocaleInstalled(const char* name) {
    locale_t locale = newlocale(LC_ALL_MASK, name, locale_t(0));
    if (locale)
        freelocale(locale);
    return locale != locale_t(0);
}

// While it lives, the environment names one locale for everything through LANG (LC_ALL,
// LANGUAGE and every LC_* variable unset; `extra` are set after that). The environment and the
// process's locale are put back when it goes.
class ScopedDesktopLanguage {
public:
    explicit ScopedDesktopLanguage(const std::string& lang,
                                   std::vector<std::pair<std::string, std::string>> extra = {}) {
        const char* locale = std::setlocale(LC_ALL, nullptr);
        m_locale = locale ? locale : "C";
        for (const char* name : kNames)
            Set(name, nullptr);
        Set("LANG", lang.c_str());
        for (const auto& [name, value] : extra)
            Set(name, value.c_str());
    }

    ~ScopedDesktopLanguage() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
        std::setlocale(LC_ALL, m_locale.c_str());
    }

    ScopedDesktopLanguage(const ScopedDesktopLanguage&) = delete;
    ScopedDesktopLanguage& operator=(const ScopedDesktopLanguage&) = delete;

private:
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };

    void Set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        m_saved.push_back({name, old != nullptr, old ? old : ""});
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

    static constexpr const char* kNames[] = {
        "LC_ALL",     "LANGUAGE",     "LC_CTYPE",       "LC_NUMERIC",       "LC_TIME",
        "LC_COLLATE", "LC_MONETARY",  "LC_MESSAGES",    "LC_PAPER",         "LC_NAME",
        "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};

    std::string m_locale;
    std::vector<Saved> m_saved;
};

} // namespace testing_support
