// Work that grows with what the author hands the program, timed from outside as a person waits
// for it (keys and clicks through the X test extension, the X server's damage reports for the
// last redraw, a window manager on the display), each against its input size:
//
// BM_ScreenToolsStart: the click on the toolbar's screen-tools button until the tools' window
//   is drawn and quiet, with nothing remembered and with a 10,000-line dictionary remembered
//   (rounds alternate). Counters: plain_ms, dict_ms (medians), *_spread, extra_ms (dict - plain).
// BM_DictReload: "编辑字库" clicked with dictionaries of 1,000, 5,000 and 10,000 lines (the file
//   behind the remembered path is swapped between clicks, rounds alternate the sizes); the click
//   until the list is drawn and quiet. Counters: ms_1k, ms_5k, ms_10k, ratio_10k_1k (the time of
//   ten times the lines over the time of the lines), spreads.
// BM_FormatLayout: Ctrl+T in a layout of 250 KB and of 2.5 MB, and in one whose element holds
//   300,000 attributes (refused by the layout limits, the output pane says why); the key until
//   the screen is quiet, with the program idle before the key. Counters: ms_250k, ms_2500k, ratio
//   (2.5 MB over 250 KB), refused_ms; shown_ms_*, shown_ratio and refused_shown_ms until the
//   formatted text (or the output pane's line) was drawn: the last redraw is the editor's scroll
//   bar, some 250 ms after any change of the text.
// BM_GifBombPeakMemory: "加载" in the screen tools with a 1 KB GIF whose frame is 30,000 pixels
//   square on a 100-pixel screen, against a 100 x 100 BMP: the growth of the program's peak
//   resident memory (VmHWM) from before the click until the refusal's box (or the new tab) is
//   shown, each in a fresh program. Counters: bomb_extra_mb, plain_extra_mb, bomb_worst_mb.
//
// The program runs with a home and a program folder of its own, started afresh for each
// benchmark (its start is not timed). Where a step cannot be found on the screen the benchmark
// is skipped with the step's name. Run under a display of its own (xvfb-run).

#include "bench/x_user.h"

#include <benchmark/benchmark.h>

#include <X11/Xutil.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "base/gbk.h"

namespace {

using namespace xuser;

const int kRounds =
    std::getenv("QUOBIN_BENCH_ROUNDS") ? std::atoi(std::getenv("QUOBIN_BENCH_ROUNDS")) : 7;
constexpr int kQuietMs = 400;
// The screen tools' button on the main window's toolbar, from its inside's top left.
struct Point {
    int x, y;
};
const Point kScreenToolsButton{324, 40};
constexpr uint32_t kPaneColour = 0xE5E5E5;
constexpr uint32_t kPageColour = 0xFFFFFF;

// --- files ------------------------------------------------------------------------------------

// A dictionary of `lines` distinct glyphs with one- or two-character texts, GBK, CR LF, in the
// order of its codes, as the editor writes it.
std::string Dictionary(int lines) {
    std::mt19937 random(static_cast<unsigned>(lines));
    std::map<std::string, std::string> dict;
    while (static_cast<int>(dict.size()) < lines) {
        const int width = 6 + static_cast<int>(random() % 9), height = 8 + random() % 7;
        std::string hex;
        char byte[3];
        for (int i = 0; i < (width * height + 7) / 8; ++i) {
            std::snprintf(byte, sizeof byte, "%02x", 1 + static_cast<int>(random() % 255));
            hex += byte;
        }
        char code[64];
        std::snprintf(code, sizeof code, "$1$0.0.%d$%d", width * height / 3, width);
        const unsigned c = 0x4E00 + random() % 3000; // a CJK character, three bytes in UTF-8
        const char text[] = {static_cast<char>(0xE0 | c >> 12),
                             static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                             static_cast<char>(0x80 | (c & 0x3F)), 0};
        dict[hex + code] = text;
    }
    std::string utf8;
    for (const auto& [code, text] : dict)
        utf8 += text + "$" + code + "\r\n";
    return Utf8ToGbk(utf8);
}

// A layout of at least `bytes` bytes: windows of nested layouts of controls, each with a few
// Chinese attributes, one element per line, unindented (Ctrl+T has all of it to do).
std::string Layout(size_t bytes) {
    std::string utf8 = "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<窗口 标题=\"设置\">\r\n";
    for (int i = 0; utf8.size() < bytes; ++i) {
        utf8 += "<垂直布局 宽度=\"填充\">\r\n";
        for (int j = 0; j < 8; ++j)
            utf8 += "<按钮 编号=\"按钮" + std::to_string(i * 8 + j) +
                    "\" 文字=\"开始\" 宽度=\"100\" 高度=\"40\" 颜色=\"#FF0000\"/>\r\n";
        utf8 += "</垂直布局>\r\n";
    }
    return Utf8ToGbk(utf8 + "</窗口>\r\n");
}

std::string AttributeFlood(int count) {
    std::string text = "<窗口";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"1\"";
    return Utf8ToGbk(text + "/>\r\n");
}

std::string Le16(int v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// A GIF of a 100-pixel screen whose one frame claims 30,000 x 30,000 pixels: about 1 KB.
std::string GifBomb() {
    std::string gif = "GIF89a" + Le16(100) + Le16(100) + std::string("\x80\0\0", 3) +
                      std::string("\0\0\0\xFF\xFF\xFF", 6);
    gif += '\x2C' + Le16(0) + Le16(0) + Le16(30000) + Le16(30000) + '\0';
    gif += std::string("\x02\x02\x4C\x01\0", 5); // a clear and an end code
    gif += std::string(1000, '\0');              // a file of about 1 KB
    return gif + ';';
}

std::string Le32(uint32_t v) {
    return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>(v >> 16));
}

// A 100 x 100 picture of 24-bit pixels, a BMP: what the bomb's screen claims to be.
std::string Bmp100() {
    const uint32_t row = 300, size = 54 + row * 100;
    std::string bmp = "BM" + Le32(size) + Le32(0) + Le32(54) + Le32(40) + Le32(100) + Le32(100) +
                      Le16(1) + Le16(24) + Le32(0) + Le32(row * 100) + Le32(2835) + Le32(2835) +
                      Le32(0) + Le32(0);
    return bmp + std::string(row * 100, '\x80');
}

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// --- the program ------------------------------------------------------------------------------

long ProcField(pid_t pid, const char* file, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    return -1;
}

// The CPU time the process has used, in clock ticks.
long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = stat.rfind(')');
    if (end == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
            stime = std::atol(field.c_str());
    }
    return utime + stime;
}

// Waits until the process has used no CPU for half a second: work after an open that shows
// nothing on the screen (styling a long line) is over before the next key is timed.
void WaitIdle(pid_t pid, int timeoutMs = 120000) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    long ticks = CpuTicks(pid);
    auto still = Clock::now();
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const long now = CpuTicks(pid);
        if (now != ticks) {
            ticks = now;
            still = Clock::now();
        } else if (Ms(Clock::now() - still) >= 500) {
            return;
        }
    }
}

// A picture of a window's inside, to find the screen tools' controls in.
class Shot {
public:
    Shot(Display* display, Window window) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, window, &a))
            return;
        m_image = XGetImage(display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        width = a.width;
        height = a.height;
    }
    ~Shot() {
        if (m_image)
            XDestroyImage(m_image);
    }
    bool Ok() const { return m_image != nullptr; }
    uint32_t At(int x, int y) const {
        if (!m_image || x < 0 || y < 0 || x >= width || y >= height)
            return 0xFFFFFFFF;
        return static_cast<uint32_t>(XGetPixel(m_image, x, y)) & 0xFFFFFF;
    }
    int width = 0, height = 0;

private:
    XImage* m_image = nullptr;
};

// Where the tool pane's parts lie in the screen tools' window, found by the pane's own colour:
// its buttons' gaps and margins, then the pages' tabs, then the page.
struct PanePlace {
    int left = -1, right = -1, top = -1, pagesTop = -1, pageTop = -1, pageBottom = -1;
    bool Ok() const { return left >= 0 && right > left && top >= 0 && pageTop > pagesTop; }
    int Width() const { return right - left + 1; }
    Point Button(int i) const { return {left + Width() / 2, top + 25 * i + 12}; }
    Point FirstTab() const { return {left + 20, (pagesTop + pageTop) / 2}; }
    // A point of the dictionary page in its dialog units (200 x 165).
    Point PageAt(double x, double y) const {
        return {left + static_cast<int>(x * Width() / 200),
                pageTop + static_cast<int>(y * (pageBottom - pageTop) / 165)};
    }
};

PanePlace FindPane(Display* display, Window window) {
    PanePlace p;
    Shot shot(display, window);
    if (!shot.Ok())
        return p;
    const int column = shot.width - 3;
    for (int y = 0; y < shot.height && p.top < 0; ++y)
        if (shot.At(column, y) == kPaneColour)
            p.top = y;
    if (p.top < 0)
        return p;
    int x = shot.width - 1;
    while (x > 0 && shot.At(x, p.top) != kPaneColour)
        --x;
    p.right = x;
    while (x > 0 && shot.At(x - 1, p.top) == kPaneColour)
        --x;
    p.left = x;
    int y = p.top;
    while (y < shot.height && shot.At(p.right - 1, y) == kPaneColour)
        ++y;
    p.pagesTop = y;
    while (y < shot.height && shot.At(p.right - 1, y) != kPageColour)
        ++y;
    p.pageTop = y;
    while (y < shot.height && shot.At(p.right - 1, y) == kPageColour)
        ++y;
    p.pageBottom = y;
    return p;
}

// The milliseconds from `start` until the screen last changed before a quiet spell (and, in
// *shownMs, until the last redraw of an area, not of a strip such as a scroll bar or the caret's
// line): the first redraw may come late (the work before it is what is timed); negative when
// none came.
double ToQuiet(Desk& desk, Clock::time_point start, double* shownMs = nullptr,
               int timeoutMs = 600000) {
    Clock::time_point first, last;
    if (!desk.WaitRedraw(start, timeoutMs, &first) ||
        !desk.WaitQuiet(first - std::chrono::milliseconds(1), kQuietMs, timeoutMs, &last))
        return -1;
    if (shownMs) {
        *shownMs = -1;
        for (const Redraw& d : desk.Log())
            if (d.at >= start && d.at <= last && d.width > 20 && d.height > 20)
                *shownMs = std::max(*shownMs, Ms(d.at - start));
    }
    if (std::getenv("QUOBIN_BENCH_TRACE"))
        for (const Redraw& d : desk.Log())
            if (d.at >= start)
                std::fprintf(stderr, "  +%.1f ms %d,%d %dx%d\n", Ms(d.at - start), d.x, d.y,
                             d.width, d.height);
    return Ms(last - start);
}

class Ide {
public:
    Ide(Desk& desk, const fs::path& root) : m_desk(desk), m_root(root) {
        m_home = {root / "home",
                  {"QUOBIN_UPDATE_URL=off", "QUOBIN_PROGRAM_DIR=" + (root / "program").string()}};
        m_home.Make();
        fs::create_directories(root / "program");
    }
    ~Ide() { Stop(m_pid); }

    // The remembered dictionary ("dictpath" in the program folder's settings).
    void RememberDictionary(const fs::path& file) {
        std::ofstream(m_root / "program" / "cfg.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n<node key=\"dictpath\" val=\""
            << file.string() << "\" type=\"1\"/>\n</config>\n";
    }

    bool Start() {
        Stop(m_pid);
        m_desk.Clear();
        auto start = Clock::now();
        m_pid = Spawn({std::string(QUOBIN_PROGRAM_DIR) + "/quobin"}, m_home.Environment());
        m_main = m_desk.WaitFor(m_pid, [&] {
            return m_desk.FindTop(m_pid, [](const std::string& t) { return t == "Quobin"; });
        });
        Clock::time_point last;
        return m_main && m_desk.WaitQuiet(start, kQuietMs, 30000, &last);
    }
    void Close() {
        m_desk.CloseProgram(m_pid, m_main);
        m_pid = -1;
    }

    // Clicks the toolbar's screen-tools button; the milliseconds until the tools are drawn and
    // quiet, negative when they did not come.
    double OpenScreenTools() {
        m_desk.Focus(m_main);
        Clock::time_point last;
        m_desk.WaitQuiet(Clock::now(), 200, 5000, &last);
        auto start = Clock::now();
        m_desk.ClickAt(m_main, kScreenToolsButton.x, kScreenToolsButton.y);
        m_tools = m_desk.WaitFor(m_pid, [&] {
            return m_desk.FindTop(m_pid, [](const std::string& t) { return t == "抓图工具"; });
        });
        if (!m_tools || !m_desk.WaitQuiet(start, kQuietMs, 60000, &last))
            return Trace("no screen tools"), -1;
        return Ms(last - start);
    }

    // Shows the dictionary page (the pages' third tab); false when its picture is not seen.
    bool ShowDictionaryPage() {
        PanePlace pane = FindPane(m_desk.GetDisplay(), m_tools);
        if (!pane.Ok())
            return Trace("no tool pane"), false;
        const Point tab = pane.FirstTab();
        auto start = Clock::now();
        m_desk.ClickAt(m_tools, tab.x, tab.y);
        Clock::time_point last;
        m_desk.WaitQuiet(start, 200, 5000, &last);
        for (int i = 0; i < 2; ++i) {
            start = Clock::now();
            m_desk.Key(XK_Right);
            m_desk.WaitQuiet(start, 200, 5000, &last);
        }
        m_pane = FindPane(m_desk.GetDisplay(), m_tools);
        Trace("dictionary page");
        Shot shot(m_desk.GetDisplay(), m_tools);
        const Point picture = m_pane.PageAt(20, 20); // inside the black binarising picture
        return m_pane.Ok() && shot.At(picture.x, picture.y) == 0 ? true : (Trace("no page"), false);
    }

    // "编辑字库": the milliseconds from the click until the list is drawn and quiet; negative
    // when the program did not read the file again.
    double ReloadDictionary(size_t fileBytes) {
        const long before = ProcField(m_pid, "io", "rchar: ");
        const Point button = m_pane.PageAt(172, 97);
        Clock::time_point last;
        auto start = Clock::now();
        m_desk.ClickAt(m_tools, button.x, button.y);
        if (!m_desk.WaitQuiet(start, kQuietMs, 120000, &last))
            return -1;
        Trace("reloaded");
        const long read = ProcField(m_pid, "io", "rchar: ") - before;
        return read >= static_cast<long>(fileBytes) ? Ms(last - start)
                                                    : (Trace("not read again"), -1);
    }

    // The pane's "加载" with the file typed into the chooser; true once the refusal's box or the
    // new tab is drawn and quiet.
    bool LoadPicture(const fs::path& file) {
        PanePlace pane = FindPane(m_desk.GetDisplay(), m_tools);
        if (!pane.Ok())
            return false;
        const Point load = pane.Button(1);
        auto asked = Clock::now();
        m_desk.ClickAt(m_tools, load.x, load.y);
        Window chooser = m_desk.WaitFor(m_pid, [&] {
            return m_desk.FindTop(
                m_pid, [](const std::string& t) { return t != "Quobin" && t != "抓图工具"; });
        });
        Clock::time_point last;
        if (!chooser || !m_desk.WaitQuiet(asked, 300, 30000, &last))
            return Trace("no chooser"), false;
        m_desk.Focus(chooser);
        auto typed = Clock::now();
        m_desk.Type("/");
        m_desk.WaitQuiet(typed, 300, 30000, &last);
        typed = Clock::now();
        m_desk.Type(file.string().substr(1));
        m_desk.WaitQuiet(typed, 300, 30000, &last);
        auto returned = Clock::now();
        m_desk.Key(XK_Return);
        return m_desk.WaitQuiet(returned, kQuietMs, 120000, &last);
    }

    // Opens the file through Ctrl+O's chooser; true once its document shows.
    bool Open(const fs::path& file) {
        Clock::time_point returned, last;
        Window opened = m_desk.OpenThroughDialog(m_pid, m_main, file, &returned);
        if (!opened || !m_desk.WaitQuiet(returned, kQuietMs, 120000, &last))
            return false;
        m_main = opened;
        WaitIdle(m_pid);
        return true;
    }

    // A click into the document, then Ctrl+T; the milliseconds from the key until quiet, and in
    // *shownMs until the text (or the output pane) was last redrawn.
    double FormatKey(double* shownMs) {
        auto clicked = Clock::now();
        Clock::time_point last;
        m_desk.Click(m_main, 0.5, 0.4);
        m_desk.WaitQuiet(clicked, 200, 10000, &last);
        WaitIdle(m_pid); // the click's own work (laying out a long line) is not the key's
        auto start = Clock::now();
        m_desk.Key(XK_t, true);
        const double ms = ToQuiet(m_desk, start, shownMs);
        WaitIdle(m_pid);
        if (ms < 0)
            Trace("Ctrl+T changed nothing on the screen");
        return ms;
    }

    long PeakKb() const { return ProcField(m_pid, "status", "VmHWM:"); }

private:
    Desk& m_desk;
    fs::path m_root;
    Home m_home;
    pid_t m_pid = -1;
    Window m_main = 0, m_tools = 0;
    PanePlace m_pane;
};

// A display with a window manager; else the benchmark is skipped.
bool Ready(Desk& desk, benchmark::State& state) {
    if (!desk.Ok()) {
        state.SkipWithError("needs an X display with the damage and test extensions");
        return false;
    }
    desk.StartWindowManager();
    return true;
}

fs::path Root(const char* name) {
    fs::path root = "/tmp/quobin-" + std::string(name) + "-" + std::to_string(getpid());
    fs::remove_all(root);
    fs::create_directories(root);
    return root;
}

void Counters(benchmark::State& state, const std::string& name, const std::vector<double>& ms) {
    state.counters[name] = Median(ms);
    state.counters[name + "_spread"] = Spread(ms);
}

// --- benchmarks -------------------------------------------------------------------------------

void BM_ScreenToolsStart(benchmark::State& state) {
    Desk desk;
    if (!Ready(desk, state))
        return;
    const fs::path root = Root("tools-start");
    const fs::path dict = root / "dict10k.txt";
    Write(dict, Dictionary(10000));
    const double load = LoadAverage();
    std::vector<double> plain, withDict;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (int side : {round % 2, 1 - round % 2}) {
                Ide ide(desk, root / (side ? "dict" : "plain"));
                if (side)
                    ide.RememberDictionary(dict);
                double ms = ide.Start() ? ide.OpenScreenTools() : -1;
                (side ? withDict : plain).push_back(ms);
                ide.Close();
            }
        }
    }
    fs::remove_all(root);
    if (!AllValid(plain) || !AllValid(withDict)) {
        state.SkipWithError("the screen tools did not open");
        return;
    }
    Counters(state, "plain_ms", plain);
    Counters(state, "dict_ms", withDict);
    state.counters["extra_ms"] = Median(withDict) - Median(plain);
    state.counters["load"] = load;
}

void BM_DictReload(benchmark::State& state) {
    Desk desk;
    if (!Ready(desk, state))
        return;
    const fs::path root = Root("dict-reload");
    const int sizes[] = {1000, 5000, 10000};
    std::map<int, std::string> files;
    for (int lines : sizes)
        files[lines] = Dictionary(lines);
    const fs::path dict = root / "dict.txt";
    Write(dict, files[1000]);
    Ide ide(desk, root / "ide");
    ide.RememberDictionary(dict);
    if (!ide.Start() || ide.OpenScreenTools() < 0 || !ide.ShowDictionaryPage()) {
        state.SkipWithError("the dictionary page could not be reached");
        return;
    }
    const double load = LoadAverage();
    std::map<int, std::vector<double>> ms;
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < 3; ++i) {
                const int lines = sizes[round % 2 ? 2 - i : i];
                Write(dict, files[lines]);
                ms[lines].push_back(ide.ReloadDictionary(files[lines].size()));
            }
            ratios.push_back(ms[10000].back() / ms[1000].back());
        }
    }
    ide.Close();
    fs::remove_all(root);
    for (int lines : sizes)
        if (!AllValid(ms[lines])) {
            state.SkipWithError("a reload was not seen");
            return;
        }
    Counters(state, "ms_1k", ms[1000]);
    Counters(state, "ms_5k", ms[5000]);
    Counters(state, "ms_10k", ms[10000]);
    state.counters["ratio_10k_1k"] = Median(ms[10000]) / Median(ms[1000]);
    state.counters["ratio_spread"] = Spread(ratios);
    state.counters["load"] = load;
}

void BM_FormatLayout(benchmark::State& state) {
    Desk desk;
    if (!Ready(desk, state))
        return;
    const fs::path root = Root("format-layout");
    const std::map<std::string, std::string> layouts = {{"small", Layout(250 << 10)},
                                                        {"large", Layout(2500 << 10)},
                                                        {"flood", AttributeFlood(300000)}};
    const double load = LoadAverage();
    std::map<std::string, std::vector<double>> ms, shownMs;
    for (auto _ : state) {
        for (const auto& [name, bytes] : layouts) {
            const fs::path file = root / (name + ".ui");
            Write(file, bytes);
            Ide ide(desk, root / ("ide" + name));
            if (!ide.Start() || !ide.Open(file)) {
                state.SkipWithError(("the layout " + name + " did not open").c_str());
                return;
            }
            for (int round = 0; round < kRounds; ++round) {
                double shown = -1;
                ms[name].push_back(ide.FormatKey(&shown));
                shownMs[name].push_back(shown);
            }
            ide.Close();
        }
    }
    fs::remove_all(root);
    for (const auto& [name, values] : ms)
        if (!AllValid(values)) {
            state.SkipWithError(("Ctrl+T never settled in " + name).c_str());
            return;
        }
    Counters(state, "ms_250k", ms["small"]);
    Counters(state, "ms_2500k", ms["large"]);
    Counters(state, "refused_ms", ms["flood"]);
    state.counters["shown_ms_250k"] = Median(shownMs["small"]);
    state.counters["shown_ms_2500k"] = Median(shownMs["large"]);
    state.counters["refused_shown_ms"] = Median(shownMs["flood"]);
    state.counters["ratio"] = Median(ms["large"]) / Median(ms["small"]);
    state.counters["shown_ratio"] = Median(shownMs["large"]) / Median(shownMs["small"]);
    state.counters["load"] = load;
}

void BM_GifBombPeakMemory(benchmark::State& state) {
    Desk desk;
    if (!Ready(desk, state))
        return;
    const fs::path root = Root("gif-bomb");
    const fs::path bomb = root / "bomb.gif", plain = root / "small.bmp";
    Write(bomb, GifBomb());
    Write(plain, Bmp100());
    std::vector<double> bombMb, plainMb;
    for (auto _ : state) {
        for (int round = 0; round < std::max(kRounds / 2, 1); ++round) {
            for (bool isBomb : {true, false}) {
                Ide ide(desk, root / (isBomb ? "bomb" : "plain"));
                double extra = -1;
                if (ide.Start() && ide.OpenScreenTools() >= 0) {
                    const long before = ide.PeakKb();
                    if (ide.LoadPicture(isBomb ? bomb : plain))
                        extra = (ide.PeakKb() - before) / 1024.0;
                }
                (isBomb ? bombMb : plainMb).push_back(extra);
                ide.Close();
            }
        }
    }
    fs::remove_all(root);
    if (!AllValid(bombMb) || !AllValid(plainMb)) {
        state.SkipWithError("a picture could not be loaded through the screen tools");
        return;
    }
    state.counters["bomb_extra_mb"] = Median(bombMb);
    state.counters["plain_extra_mb"] = Median(plainMb);
    state.counters["bomb_worst_mb"] = Quantile(bombMb, 1.0);
}

} // namespace

BENCHMARK(BM_ScreenToolsStart)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DictReload)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FormatLayout)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GifBombPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
