#pragma once

// A GBK script of a given size for the benchmarks that open and save one.

#include <cstddef>
#include <string>

#include "base/gbk.h"

namespace bench_files {

// Four lines of a Chinese script, CRLF-ended and in GBK, repeated until the text has at least
// the bytes asked for.
inline std::string GbkScript(std::size_t bytes) {
    const std::string lines[] = {
        "local function 点击(x, y)  -- 在屏幕上点击一次\r\n",
        "    touchDown(1, x, y); mSleep(50); touchUp(1, x, y)\r\n",
        "end\r\n",
        "for i = 1, 100 do print(\"第\" .. i .. \"次\") end\r\n",
    };
    std::string gbk;
    for (std::size_t i = 0; gbk.size() < bytes; ++i)
        gbk += Utf8ToGbk(lines[i % 4]);
    return gbk;
}

// The same four lines repeated to make a script of `count` lines.
inline std::string GbkScriptLines(std::size_t count) {
    const std::string lines[] = {
        Utf8ToGbk("local function 点击(x, y)  -- 在屏幕上点击一次\r\n"),
        Utf8ToGbk("    touchDown(1, x, y); mSleep(50); touchUp(1, x, y)\r\n"),
        Utf8ToGbk("end\r\n"),
        Utf8ToGbk("for i = 1, 100 do print(\"第\" .. i .. \"次\") end\r\n"),
    };
    std::string gbk;
    for (std::size_t i = 0; i < count; ++i)
        gbk += lines[i % 4];
    return gbk;
}

} // namespace bench_files
