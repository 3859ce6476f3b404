#include "services/process_locale.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace {

// The categories taken from the environment; LC_NUMERIC is left out on purpose.
const int kUserCategories[] = {LC_CTYPE,     LC_COLLATE,     LC_MESSAGES,      LC_MONETARY,
                               LC_TIME,      LC_PAPER,       LC_NAME,          LC_ADDRESS,
                               LC_TELEPHONE, LC_MEASUREMENT, LC_IDENTIFICATION};

bool CharactersAreUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

} // namespace

ProcessLocale SetProcessLocale() {
    ProcessLocale result;
    // One call when the environment is consistent; otherwise each category on its own, so that
    // one locale that is not installed (say LC_TIME) does not cost the others.
    result.fromEnvironment = std::setlocale(LC_ALL, "") != nullptr;
    if (!result.fromEnvironment)
        for (int category : kUserCategories)
            std::setlocale(category, "");
    std::setlocale(LC_NUMERIC, "C");
    if (!CharactersAreUtf8())
        std::setlocale(LC_CTYPE, "C.UTF-8");
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    result.messages = messages ? messages : "C";
    return result;
}
