// The format command over a 1 MB script and a 1 MB layout.
// Peers: a plain line-by-line loop that only trims each line and puts a fixed indent in front (the
// least any re-indenter does), tinyxml2 parsing and printing the layout, and `xmllint --format`
// (a separate process, so its time includes start-up and file reading).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tinyxml2.h>
#include <unistd.h>

#include "luamodel/lua_formatter.h"
#include "luamodel/xml_formatter.h"

namespace {

constexpr std::size_t kTargetSize = 1 << 20;

const char kLuaUnit[] = R"(-- 任务 %d: 找色并点击
function task%d.run(ctx, n)
    local found = false
  for i = 1, n do
        if findColor(0, 0, 720, 1280, "0x%06X", 90) then
      found = true
            tap(100, 200)
        elseif ctx.retry then
    ctx.retry = ctx.retry - 1 -- 再试 "end"
        else
            --[[ 旧的写法:
            if x then y() end
            ]]
            break
        end
    end
    repeat mSleep(100) until found or ctx.stop
    local s = 'it\'s done: ' .. tostring(found)
    return s
end
)";

const char kUiUnit[] = R"(  <标签页 标题="页面%d"
      背景="#FFFFFF">
    <垂直布局 宽度="-1" 高度="-1" 对齐="居中|上对齐">
        <!-- 第 %d 组 <按钮/> -->
      <文本框 文本="名称 'a' %d" 文字大小="14"/>
      <输入框 id="edit%d" 默认值="C:\res\" 宽度="200"/>
      <下拉框 id="combo%d">
        <选项 文本="甲"/>
        <选项 文本="乙"/>
      </下拉框>
      <按钮 id="ok%d" 文本="确定"
            宽度="100"/>
    </垂直布局>
  </标签页>
)";

std::string BuildLua() {
    std::string text;
    char buf[sizeof kLuaUnit + 64];
    for (int i = 0; text.size() < kTargetSize; ++i) {
        std::snprintf(buf, sizeof buf, kLuaUnit, i, i, i * 7919 & 0xFFFFFF);
        text += buf;
    }
    return text;
}

std::string BuildUi() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<窗口 宽度=\"720\" 高度=\"1280\">\n";
    char buf[sizeof kUiUnit + 128];
    for (int i = 0; text.size() < kTargetSize; ++i) {
        std::snprintf(buf, sizeof buf, kUiUnit, i, i, i, i, i, i);
        text += buf;
    }
    return text + "</窗口>\n";
}

const std::string& LuaText() {
    static const std::string text = BuildLua();
    return text;
}

const std::string& UiText() {
    static const std::string text = BuildUi();
    return text;
}

// Peer: trim every line and put one tab in front; no scanning at all.
std::string PlainReindent(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t first = line.find_first_not_of(" \t\r");
        const std::size_t last = line.find_last_not_of(" \t\r");
        out += '\t';
        if (first != std::string::npos)
            out.append(line, first, last - first + 1);
        out += '\n';
    }
    return out;
}

void SetBytes(benchmark::State& state, std::size_t size) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_FormatLuaSource(benchmark::State& state) {
    const std::string& text = LuaText();
    for (auto _ : state) {
        LuaFormatter formatter;
        benchmark::DoNotOptimize(FormatLuaSource(formatter, text));
    }
    SetBytes(state, text.size());
}
BENCHMARK(BM_FormatLuaSource)->Unit(benchmark::kMillisecond);

void BM_Peer_PlainReindentLoop_Lua(benchmark::State& state) {
    const std::string& text = LuaText();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainReindent(text));
    SetBytes(state, text.size());
}
BENCHMARK(BM_Peer_PlainReindentLoop_Lua)->Unit(benchmark::kMillisecond);

// What the format command does: check, then re-indent.
void BM_CheckAndFormatXmlSource(benchmark::State& state) {
    const std::string& text = UiText();
    for (auto _ : state) {
        if (!IsWellFormedXml(text))
            state.SkipWithError("layout does not parse");
        XmlFormatter formatter;
        benchmark::DoNotOptimize(FormatXmlSource(formatter, text));
    }
    SetBytes(state, text.size());
}
BENCHMARK(BM_CheckAndFormatXmlSource)->Unit(benchmark::kMillisecond);

void BM_FormatXmlSource(benchmark::State& state) {
    const std::string& text = UiText();
    for (auto _ : state) {
        XmlFormatter formatter;
        benchmark::DoNotOptimize(FormatXmlSource(formatter, text));
    }
    SetBytes(state, text.size());
}
BENCHMARK(BM_FormatXmlSource)->Unit(benchmark::kMillisecond);

void BM_Peer_PlainReindentLoop_Xml(benchmark::State& state) {
    const std::string& text = UiText();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainReindent(text));
    SetBytes(state, text.size());
}
BENCHMARK(BM_Peer_PlainReindentLoop_Xml)->Unit(benchmark::kMillisecond);

void BM_Peer_Tinyxml2ParseAndPrint(benchmark::State& state) {
    const std::string& text = UiText();
    for (auto _ : state) {
        tinyxml2::XMLDocument document;
        document.Parse(text.data(), text.size());
        tinyxml2::XMLPrinter printer;
        document.Print(&printer);
        benchmark::DoNotOptimize(printer.CStr());
    }
    SetBytes(state, text.size());
}
BENCHMARK(BM_Peer_Tinyxml2ParseAndPrint)->Unit(benchmark::kMillisecond);

void BM_Peer_XmllintFormat(benchmark::State& state) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        state.SkipWithError("xmllint is not installed (package libxml2-utils)");
        return;
    }
    char path[] = "/tmp/formatter_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    close(fd);
    std::ofstream(path, std::ios::binary) << UiText();
    const std::string command = std::string("xmllint --format ") + path;
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        char buf[65536];
        for (std::size_t n; pipe && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
            out.append(buf, n);
        if (!pipe || pclose(pipe) != 0)
            state.SkipWithError("xmllint failed");
        benchmark::DoNotOptimize(out);
    }
    std::remove(path);
    SetBytes(state, UiText().size());
}
// The work happens in the child process, so only wall time means anything here.
BENCHMARK(BM_Peer_XmllintFormat)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
