#pragma once

// The process's locale, taken once at start-up from the environment (LC_ALL, LC_*, LANG).
//
// Every category follows the user, so the toolkit's own dialogs speak the desktop's language and
// dates, paper sizes and measurements are the user's. Two categories are pinned:
// - numbers (LC_NUMERIC) stay in the C locale: every "%f", strtod and stream that reads or writes
//   settings, project files, generated code or text for the device sees "0.5", never "0,5";
// - characters (LC_CTYPE) stay UTF-8 ("C.UTF-8" when the user's locale has another character
//   set), since paths and text inside the program are UTF-8.

#include <string>

struct ProcessLocale {
    bool fromEnvironment = false; // every category the environment names is installed
    std::string messages;         // the locale of texts (LC_MESSAGES), "C" when none was taken
};

// Sets the process's locale as above. A category whose locale is not installed stays "C" (or
// "C.UTF-8" for characters); the others are still taken. Not thread-safe: call before threads
// start.
ProcessLocale SetProcessLocale();
