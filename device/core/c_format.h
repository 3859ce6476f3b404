#pragma once

#include <string>

// printf-style formatting in the C locale whatever the process locale ("0.9", never "0,9").
// false when the text would not fit in limit bytes (NUL included); out is then empty.
bool FormatCLocale(std::string* out, size_t limit, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
