// Micro-benchmark, not what a person waits for: device log lines into the output pane against a
// bare acknowledging sink, side by side with the same fast sender on loopback. The sender keeps
// far more messages in flight than the device agent does, so the rates here are well above what
// a user sees from a real run.
//
// The sender plays the device: a DEALER socket that keeps many log messages in flight, each
// answered by one acknowledgement, as the agent's event socket does. The IDE side is the real
// road: the device link's event socket, its delivery thread, the script-event listener and the
// output pane of a started main frame. The peer is a bare REP socket that acknowledges each
// message and does nothing else.
//
// Counters: lines_per_s; menu_idle_median_ms / menu_idle_worst_ms, the File menu's answer to
// Alt+F with nothing arriving, and menu_median_ms / menu_worst_ms the same while the lines come in
// (the menu is opened and closed over and over); loop_late_ms, the longest the event loop was
// held up; ui_cpu_ms_per_100k_lines, the user-interface thread's processor time for them; and
// for the long-line case the same while 10 MB lines arrive.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <time.h>
#include <vector>
#include <zmq.hpp>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/menu.h>

#include "agent/core/agent.h"
#include "agent/core/agent_events.h"
#include "app/main_frame.h"
#include "app/output_wnd.h"
#include "app/vemt_app.h"
#include "bench/gui/bench_support.h"
#include "device/core/dev_client.h"
#include "device/core/device_services.h"

// Last: Xlib defines macros (None, Status) that the headers above must not see.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The running program's channel client; the program lives for the whole benchmark.
DevClient& DeviceClient() {
    return GetApp()->GetDevices()->Client();
}

} // namespace

namespace {

using bench_gui::Clock;
using bench_gui::LatenessProbe;
constexpr int kLines = 400000;
constexpr size_t kWindow = 1024;
const std::string kFile = "脚本/main.lua";

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The device side: sends `count` messages made by `make`, keeping up to kWindow unanswered.
class FastSender {
public:
    FastSender() : m_socket(m_context, zmq::socket_type::dealer) {
        m_socket.set(zmq::sockopt::linger, 0);
        m_socket.set(zmq::sockopt::sndhwm, 0);
        m_socket.bind("tcp://127.0.0.1:*");
        std::string endpoint = m_socket.get(zmq::sockopt::last_endpoint);
        m_port = std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
    }
    int Port() const { return m_port; }

    // Sends on this thread until every message is acknowledged; false on a 60 s stall.
    template <typename Make> bool Run(int count, Make make) {
        int sent = 0, acked = 0;
        auto lastProgress = Clock::now();
        std::vector<uint8_t> message;
        while (acked < count) {
            while (sent < count && size_t(sent - acked) < kWindow) {
                message = make(sent);
                if (!m_socket.send(zmq::const_buffer(nullptr, 0),
                                   zmq::send_flags::dontwait | zmq::send_flags::sndmore))
                    break;
                m_socket.send(zmq::buffer(message), zmq::send_flags::none);
                ++sent;
            }
            zmq::pollitem_t item{static_cast<void*>(m_socket), 0, ZMQ_POLLIN, 0};
            zmq::poll(&item, 1, std::chrono::milliseconds(5));
            zmq::message_t part;
            while (m_socket.recv(part, zmq::recv_flags::dontwait)) {
                while (part.more())
                    (void)m_socket.recv(part, zmq::recv_flags::none);
                ++acked;
                lastProgress = Clock::now();
            }
            if (Clock::now() - lastProgress > std::chrono::seconds(60))
                return false;
        }
        return true;
    }

private:
    zmq::context_t m_context{1};
    zmq::socket_t m_socket;
    int m_port = 0;
};

std::vector<uint8_t> OrdinaryLine(int i) {
    return BuildLogMessage(0, kFile, "line " + std::to_string(i) + " with some ordinary text");
}

// Runs the user-interface thread's own event loop, as the program does, until done() or the
// time is up; done() is looked at every few milliseconds.
template <typename Done> void RunLoopUntil(Done done, int timeoutMs = 120000) {
    wxEventLoop loop;
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done() || Clock::now() >= end)
            loop.Exit();
    });
    check.Start(5);
    if (!done())
        loop.Run();
}

// Key presses as a user's, through the X server's test extension on a connection of our own:
// wxUIActionSimulator sleeps on the user-interface thread for about 110 ms per key chord, which
// would be timed as the menu's answer and would hold up the loop being measured.
class XKeys {
public:
    XKeys() : m_display(XOpenDisplay(nullptr)) {}
    ~XKeys() {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool Usable() const { return m_display != nullptr; }
    // Presses the keys in order and lets them go in reverse order.
    void Chord(std::initializer_list<KeySym> keys) {
        for (KeySym key : keys)
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), True, CurrentTime);
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, *key), False, CurrentTime);
        XFlush(m_display);
    }

private:
    Display* m_display;
};

// Opens the frame's File menu with Alt+F, closes it with Esc when it shows, and again, noting
// the times from the key to the shown menu.
class MenuProbe {
public:
    explicit MenuProbe(wxFrame* frame) : m_frame(frame) {
        m_frame->Bind(wxEVT_MENU_OPEN, &MenuProbe::OnOpen, this);
        m_frame->Bind(wxEVT_MENU_CLOSE, &MenuProbe::OnClose, this);
    }
    ~MenuProbe() {
        m_frame->Unbind(wxEVT_MENU_OPEN, &MenuProbe::OnOpen, this);
        m_frame->Unbind(wxEVT_MENU_CLOSE, &MenuProbe::OnClose, this);
    }
    void Open() {
        m_asked = Clock::now();
        m_waiting = true;
        m_keys.Chord({XK_Alt_L, XK_f});
    }
    // Called from the loop: opens the menu again a while after it closed.
    void Tick() {
        if (!m_waiting && !m_open && Clock::now() - m_closed > std::chrono::milliseconds(30))
            Open();
    }
    double Worst() const {
        double pending = m_waiting ? Ms(Clock::now() - m_asked) : 0;
        return std::max(m_worst, pending);
    }
    double Median() {
        if (m_times.empty())
            return 0;
        std::sort(m_times.begin(), m_times.end());
        return m_times[m_times.size() / 2];
    }
    int Opened() const { return m_opened; }
    void Stop() {
        if (m_open)
            m_keys.Chord({XK_Escape});
    }

private:
    void OnOpen(wxMenuEvent& event) {
        event.Skip();
        if (!m_waiting || m_open)
            return;
        m_waiting = false;
        m_open = true;
        ++m_opened;
        m_times.push_back(Ms(Clock::now() - m_asked));
        m_worst = std::max(m_worst, m_times.back());
        m_frame->CallAfter([this] { m_keys.Chord({XK_Escape}); });
    }
    void OnClose(wxMenuEvent& event) {
        event.Skip();
        m_open = false;
        m_closed = Clock::now();
    }

    wxFrame* m_frame;
    XKeys m_keys;
    Clock::time_point m_asked, m_closed;
    bool m_waiting = false;
    bool m_open = false;
    int m_opened = 0;
    double m_worst = 0;
    std::vector<double> m_times;
};

// The device link's listener for the bench: what the script manager does with a log line.
class ToFrame final : public CDevCallBack {
public:
    explicit ToFrame(CMainFrame* frame) : m_frame(frame) {}
    void Log(int line, const char* file, const char* text) override {
        m_frame->OnScriptLog(line, file, text, nullptr);
    }
    void OnScriptEnd() override {}
    void OnDisconnect() override {}

private:
    CMainFrame* m_frame;
};

// A started main frame connected to the sender through the device link.
class Ide {
public:
    Ide() {
        m_frame = bench_gui::StartShell([](auto done, int ms) { RunLoopUntil(done, ms); }, 5000);
        if (!m_frame)
            return;
        m_frame->Raise();
        RunLoopUntil([] { return false; }, 200);
        m_toFrame = std::make_unique<ToFrame>(m_frame);
        DeviceClient().SetListener(m_toFrame.get());
        AgentOptions options;
        options.cmdPort = 0;
        options.eventPort = 0;
        m_agent = std::make_unique<Agent>(options);
        std::string error;
        if (!m_agent->Start(&error))
            m_frame = nullptr;
    }
    ~Ide() {
        DeviceClient().Disconnect();
        DeviceClient().DrainEvents();
        DeviceClient().SetListener(nullptr);
        bench_gui::StopShell([](auto done, int ms) { RunLoopUntil(done, ms); });
    }
    CMainFrame* Frame() const { return m_frame; }

    // The agent answers the link's check on its command port; the events come from `sender`.
    bool Connect(const FastSender& sender) {
        std::atomic<int> connected{-1};
        std::thread worker([&] {
            connected = DeviceClient().Connect("127.0.0.1", m_agent->CommandPort(), sender.Port());
        });
        RunLoopUntil([&] { return connected.load() != -1; }, 20000);
        worker.join();
        return connected.load() == 1;
    }

    // Lines shown or dropped by the pane since its last clear.
    uint64_t LinesArrived() {
        CLogView* log = m_frame->GetOutputWnd()->GetLogView();
        uint64_t dropped = log->DroppedLines();
        return dropped + uint64_t(log->GetLineCount() - 1 - (dropped ? 1 : 0));
    }

private:
    CMainFrame* m_frame = nullptr;
    std::unique_ptr<ToFrame> m_toFrame;
    std::unique_ptr<Agent> m_agent;
};

// Processor time of the calling thread: on the user-interface thread, what the flood costs it
// (writing, painting, input), which a busy machine does not inflate as it does elapsed time.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Sends `count` messages into the IDE and runs its loop until the pane holds them all, probing
// the menu meanwhile. Seconds, or a negative value on failure.
template <typename Make>
double SendIntoIde(Ide& ide, int count, uint64_t linesPerMessage, Make make, MenuProbe* probe,
                   double* late, double* uiCpuMs) {
    CLogView* log = ide.Frame()->GetOutputWnd()->GetLogView();
    log->Clear();
    FastSender sender;
    if (!ide.Connect(sender))
        return -1;
    std::atomic<int> result{-1};
    auto start = Clock::now();
    double cpuStart = ThreadCpuMs();
    LatenessProbe lateness;
    std::thread device([&] { result = sender.Run(count, make) ? 1 : 0; });
    uint64_t expected = uint64_t(count) * linesPerMessage;
    RunLoopUntil([&] {
        if (probe)
            probe->Tick();
        return result.load() != -1 && (result.load() == 0 || ide.LinesArrived() >= expected);
    });
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    *uiCpuMs += ThreadCpuMs() - cpuStart;
    *late = std::max(*late, lateness.Worst());
    device.join();
    if (probe)
        probe->Stop();
    RunLoopUntil([] { return false; }, 100);
    DeviceClient().Disconnect();
    DeviceClient().DrainEvents();
    return result.load() == 1 && ide.LinesArrived() >= expected ? seconds : -1;
}

// The peer: the same sender into a REP socket that answers each message at once.
template <typename Make> double SendIntoBareSink(int count, Make make) {
    FastSender sender;
    zmq::context_t context(1);
    zmq::socket_t rep(context, zmq::socket_type::rep);
    rep.set(zmq::sockopt::linger, 0);
    rep.set(zmq::sockopt::rcvtimeo, 100);
    rep.set(zmq::sockopt::sndhwm, 0); // as the device link's event socket
    rep.connect("tcp://127.0.0.1:" + std::to_string(sender.Port()));
    std::atomic<bool> quit{false};
    std::thread sink([&] {
        std::vector<uint8_t> ack(12, 0);
        while (!quit.load()) {
            zmq::message_t m;
            if (rep.recv(m, zmq::recv_flags::none))
                rep.send(zmq::buffer(ack), zmq::send_flags::none);
        }
    });
    auto start = Clock::now();
    bool ok = sender.Run(count, make);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    quit = true;
    sink.join();
    return ok ? seconds : -1;
}

void BM_MicroDeviceLinesIntoOutputPane(benchmark::State& state) {
    Ide ide;
    if (!ide.Frame()) {
        state.SkipWithError("start-up failed");
        return;
    }
    {
        // The menu's own time, with nothing arriving.
        MenuProbe idle(ide.Frame());
        RunLoopUntil(
            [&] {
                idle.Tick();
                return idle.Opened() >= 10;
            },
            20000);
        idle.Stop();
        RunLoopUntil([] { return false; }, 100);
        state.counters["menu_idle_worst_ms"] = idle.Worst();
        state.counters["menu_idle_median_ms"] = idle.Median();
    }
    MenuProbe probe(ide.Frame());
    double late = 0, uiCpuMs = 0;
    for (auto _ : state) {
        double seconds = SendIntoIde(ide, kLines, 1, OrdinaryLine, &probe, &late, &uiCpuMs);
        if (seconds < 0) {
            state.SkipWithError("lines missing");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["lines_per_s"] = kLines / seconds;
    }
    state.counters["ui_cpu_ms_per_100k_lines"] =
        uiCpuMs * 1e5 / (double(kLines) * state.iterations());
    state.counters["loop_late_ms"] = late;
    state.counters["menu_worst_ms"] = probe.Worst();
    state.counters["menu_median_ms"] = probe.Median();
    state.counters["menu_opened"] = probe.Opened();
}
BENCHMARK(BM_MicroDeviceLinesIntoOutputPane)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_MicroPeerSameSenderIntoBareSink(benchmark::State& state) {
    for (auto _ : state) {
        double seconds = SendIntoBareSink(kLines, OrdinaryLine);
        if (seconds < 0) {
            state.SkipWithError("sender stalled");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["lines_per_s"] = kLines / seconds;
    }
}
BENCHMARK(BM_MicroPeerSameSenderIntoBareSink)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 10 MB lines from the device, each shown cut; the menu must keep answering.
constexpr int kLongLines = 60;
const std::string& LongText() {
    static const std::string text(10 << 20, 'x');
    return text;
}
std::vector<uint8_t> LongLine(int) {
    return BuildLogMessage(0, kFile, LongText());
}

void BM_MicroLongDeviceLinesIntoOutputPane(benchmark::State& state) {
    Ide ide;
    if (!ide.Frame()) {
        state.SkipWithError("start-up failed");
        return;
    }
    MenuProbe probe(ide.Frame());
    double late = 0, uiCpuMs = 0;
    for (auto _ : state) {
        double seconds = SendIntoIde(ide, kLongLines, 1, LongLine, &probe, &late, &uiCpuMs);
        if (seconds < 0) {
            state.SkipWithError("lines missing");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["lines_per_s"] = kLongLines / seconds;
    }
    state.counters["ui_cpu_ms_per_line"] =
        uiCpuMs * 1.0 / (double(kLongLines) * state.iterations());
    state.counters["loop_late_ms"] = late;
    state.counters["menu_worst_ms"] = probe.Worst();
    state.counters["menu_median_ms"] = probe.Median();
    state.counters["menu_opened"] = probe.Opened();
}
BENCHMARK(BM_MicroLongDeviceLinesIntoOutputPane)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_MicroPeerLongLinesIntoBareSink(benchmark::State& state) {
    for (auto _ : state) {
        double seconds = SendIntoBareSink(kLongLines, LongLine);
        if (seconds < 0) {
            state.SkipWithError("sender stalled");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["lines_per_s"] = kLongLines / seconds;
    }
}
BENCHMARK(BM_MicroPeerLongLinesIntoBareSink)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    std::string folder = bench_gui::TempFolder();
    bench_gui::PrepareShellEnvironment(folder);
    setenv("QUOBIN_UPDATE_URL", "off", 1);
    int status = bench_gui::RunBenchmarksUnderWx(argc, argv, new CvemtApp);
    std::filesystem::remove_all(folder);
    return status;
}
