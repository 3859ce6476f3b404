#include "device/core/c_format.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace {
locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}
} // namespace

bool FormatCLocale(std::string* out, size_t limit, const char* format, ...) {
    out->clear();
    std::vector<char> buffer(limit);
    locale_t previous = uselocale(CLocale());
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    uselocale(previous);
    if (n < 0 || size_t(n) >= limit)
        return false;
    out->assign(buffer.data(), size_t(n));
    return true;
}
