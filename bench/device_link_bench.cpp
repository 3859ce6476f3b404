// The device link on loopback. The run round trip (connect with its check, send a 1 MB ".qb" and
// have it started) against the stand-in agent, a process of its own whose answer comes once the
// script's confined process exists, timed from outside it; against two peers: a raw pyzmq REQ/REP
// server (bench/raw_zmq_peer.py) doing the same steps (writing the package into a fresh folder
// and starting a process before it answers), goal at most 1.1x its time; and a bare libzmq
// REQ/REP round trip of the same bytes. Then log lines per second from the agent into a sink
// against a bare lockstep REQ/REP exchange of the same messages.
// Counter extra_mem_x: the IDE process's peak memory above its resident size before the run,
// in multiples of the payload.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <zmq.hpp>

#include "agent/core/agent.h"
#include "agent/core/agent_events.h"
#include "device/core/dev_client.h"
#include "protocol/frame.h"
#include "zip/zip.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr size_t kPayload = 1 << 20;

long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Counts device events; lets the bench wait for a number of lines or ends.
class Sink : public CDevCallBack {
public:
    void Log(int, const char*, const char*) override { Bump(m_lines); }
    void OnScriptEnd() override { Bump(m_ends); }
    void OnDisconnect() override {}
    void WaitLines(uint64_t n) { Wait(m_lines, n); }
    void WaitEnds(uint64_t n) { Wait(m_ends, n); }
    uint64_t Lines() { return m_lines.load(); }
    uint64_t Ends() { return m_ends.load(); }

private:
    void Bump(std::atomic<uint64_t>& c) {
        c.fetch_add(1);
        std::lock_guard<std::mutex> hold(m_lock);
        m_changed.notify_all();
    }
    void Wait(std::atomic<uint64_t>& c, uint64_t n) {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait_for(hold, std::chrono::seconds(30), [&] { return c.load() >= n; });
    }
    std::atomic<uint64_t> m_lines{0};
    std::atomic<uint64_t> m_ends{0};
    std::mutex m_lock;
    std::condition_variable m_changed;
};

Sink g_sink;

// A ".qb" of about 1 MB: the index, a one-line script and incompressible resource bytes.
std::string MakeQb(const fs::path& folder) {
    fs::create_directories(folder);
    std::string path = (folder / "bench.qb").string();
    std::string blob(kPayload - 512, '\0');
    std::mt19937 random(7);
    for (char& c : blob)
        c = char(random());
    std::string index = R"({"kd_entry":"脚本/main.lua","rc_entry":"资源/","ui_entry":"界面/",)"
                        R"("plugin_entry":"插件"})";
    std::string script = "local x = 1";
    ZipHandle* zip = ZipCreateFile(path);
    ZipAddBuffer(zip, "entry.json", index.data(), uint32_t(index.size()));
    ZipAddBuffer(zip, "脚本/main.lua", script.data(), uint32_t(script.size()));
    ZipAddBuffer(zip, "资源/blob.bin", blob.data(), uint32_t(blob.size()));
    ZipClose(zip);
    return path;
}

// A server of the command channel in a process of its own, on free loopback ports that it names
// in a port file: the stand-in agent, or the pyzmq peer.
struct ServerProcess {
    pid_t pid = 0;
    int cmdPort = 0;
    int eventPort = 0;

    bool StartAgent(const fs::path& folder) {
        std::string program = std::string(QUOBIN_PROGRAM_DIR) + "/quobin-agent";
        return Start({program, "--cmd-port", "0", "--event-port", "0", "--quiet", "--port-file",
                      (folder / "ports").string()},
                     folder / "ports");
    }
    bool StartPeer(const fs::path& folder) {
        if (std::system("/usr/bin/python3 -c 'import zmq' 2>/dev/null") != 0)
            return false;
        fs::create_directories(folder / "runs");
        return Start({"/usr/bin/python3", std::string(QUOBIN_SOURCE_DIR) + "/bench/raw_zmq_peer.py",
                      (folder / "ports").string(), (folder / "runs").string()},
                     folder / "ports");
    }
    bool Start(std::vector<std::string> args, const fs::path& portFile) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        for (int i = 0; i < 500 && !cmdPort; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream in(portFile);
            in >> cmdPort >> eventPort;
        }
        return cmdPort != 0;
    }
    ~ServerProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Connect (with the check), send the package and have it started, as the IDE's run does.
// Between rounds, untimed: the script's end when the server sends one, and the disconnect.
void RunRoundTrips(benchmark::State& state, const char* name, bool peer) {
    fs::path folder = fs::temp_directory_path() /
                      ("quobin-bench-" + std::string(name) + "-" + std::to_string(getpid()));
    std::string qb = MakeQb(folder);
    double size = double(fs::file_size(qb));
    ServerProcess server;
    if (!(peer ? server.StartPeer(folder) : server.StartAgent(folder))) {
        state.SkipWithError(peer ? "the pyzmq peer did not start (python3-zmq missing?)"
                                 : "quobin-agent did not start (build the quobin-agent target)");
        return;
    }
    DevClient ownedClient;
    DevClient* client = &ownedClient;
    client->SetListener(&g_sink);
    double worstExtra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        uint64_t ends = g_sink.Ends();
        ResetPeak();
        long before = StatusKb("VmRSS:");
        state.ResumeTiming();
        if (client->Connect("127.0.0.1", server.cmdPort, server.eventPort) != 1 ||
            client->SendFile(DEV_CMD_RUN_SCRIPT, "bench.qb", qb.c_str()) != 1) {
            state.SkipWithError("connect or run failed");
            break;
        }
        state.PauseTiming();
        worstExtra = std::max(worstExtra, double(StatusKb("VmHWM:") - before) * 1024 / size);
        if (!peer)
            g_sink.WaitEnds(ends + 1);
        client->Disconnect();
        state.ResumeTiming();
    }
    state.counters["extra_mem_x"] = worstExtra;
    state.SetBytesProcessed(int64_t(state.iterations() * size));
    client->SetListener(nullptr);
    fs::remove_all(folder);
}

void BM_ConnectAndRunQb1MB(benchmark::State& state) {
    RunRoundTrips(state, "agent", false);
}
BENCHMARK(BM_ConnectAndRunQb1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerPyzmqConnectAndRunQb1MB(benchmark::State& state) {
    RunRoundTrips(state, "pyzmq", true);
}
BENCHMARK(BM_PeerPyzmqConnectAndRunQb1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: a fresh REQ socket connects, sends the file's bytes and takes a 12-byte reply.
void BM_PeerBareReqRep1MB(benchmark::State& state) {
    fs::path folder = fs::temp_directory_path() / ("quobin-bench-peer-" + std::to_string(getpid()));
    std::string qb = MakeQb(folder);
    double size = double(fs::file_size(qb));
    zmq::context_t serverContext(1);
    zmq::socket_t rep(serverContext, zmq::socket_type::rep);
    rep.set(zmq::sockopt::linger, 0);
    rep.bind("tcp://127.0.0.1:*");
    std::string endpoint = rep.get(zmq::sockopt::last_endpoint);
    std::atomic<bool> quit{false};
    std::thread server([&] {
        rep.set(zmq::sockopt::rcvtimeo, 100);
        std::vector<uint8_t> reply(12, 0);
        while (!quit.load()) {
            zmq::message_t m;
            if (!rep.recv(m, zmq::recv_flags::none))
                continue;
            rep.send(zmq::buffer(reply), zmq::send_flags::none);
        }
    });
    double worstExtra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeak();
        long before = StatusKb("VmRSS:");
        state.ResumeTiming();
        {
            zmq::context_t context(1);
            zmq::socket_t req(context, zmq::socket_type::req);
            req.set(zmq::sockopt::linger, 1);
            req.connect(endpoint);
            int length = 0;
            auto bytes = ReadFileBytes(qb.c_str(), &length);
            req.send(zmq::const_buffer(bytes.get(), size_t(length)), zmq::send_flags::none);
            zmq::message_t answer;
            (void)req.recv(answer, zmq::recv_flags::none);
        }
        state.PauseTiming();
        worstExtra = std::max(worstExtra, double(StatusKb("VmHWM:") - before) * 1024 / size);
        state.ResumeTiming();
    }
    state.counters["extra_mem_x"] = worstExtra; // includes the in-process server's copy
    state.SetBytesProcessed(int64_t(state.iterations() * size));
    quit = true;
    server.join();
    fs::remove_all(folder);
}
BENCHMARK(BM_PeerBareReqRep1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kLinesPerRound = 50000;

// Log lines from the agent (queued as a script's print would) into a counting sink.
void BM_AgentLogLinesIntoSink(benchmark::State& state) {
    AgentOptions options;
    options.cmdPort = 0;
    options.eventPort = 0;
    Agent agent(options);
    std::string error;
    if (!agent.Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    DevClient ownedClient;
    DevClient* client = &ownedClient;
    client->SetListener(&g_sink);
    if (client->Connect("127.0.0.1", agent.CommandPort(), agent.EventPort()) != 1) {
        state.SkipWithError("connect failed");
        return;
    }
    const std::string file = "脚本/main.lua";
    for (auto _ : state) {
        uint64_t target = g_sink.Lines() + kLinesPerRound;
        for (int i = 0; i < kLinesPerRound; ++i)
            agent.SendLog(0, file, "line " + std::to_string(i));
        g_sink.WaitLines(target);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLinesPerRound);
    client->Disconnect();
    client->DrainEvents();
    client->SetListener(nullptr);
}
BENCHMARK(BM_AgentLogLinesIntoSink)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: the same messages one at a time, each waiting for its 12-byte acknowledgement.
void BM_PeerBareLockstepLines(benchmark::State& state) {
    zmq::context_t context(1);
    zmq::socket_t req(context, zmq::socket_type::req);
    zmq::socket_t rep(context, zmq::socket_type::rep);
    req.set(zmq::sockopt::linger, 0);
    rep.set(zmq::sockopt::linger, 0);
    req.bind("tcp://127.0.0.1:*");
    rep.connect(req.get(zmq::sockopt::last_endpoint));
    std::thread server([&] {
        std::vector<uint8_t> ack(12, 0);
        for (;;) {
            zmq::message_t m;
            if (!rep.recv(m, zmq::recv_flags::none) || m.size() == 0)
                break;
            rep.send(zmq::buffer(ack), zmq::send_flags::none);
        }
        rep.send(zmq::buffer(ack), zmq::send_flags::none);
    });
    const std::string file = "脚本/main.lua";
    for (auto _ : state) {
        for (int i = 0; i < kLinesPerRound; ++i) {
            std::vector<uint8_t> message = BuildLogMessage(0, file, "line " + std::to_string(i));
            req.send(zmq::buffer(message), zmq::send_flags::none);
            zmq::message_t ack;
            (void)req.recv(ack, zmq::recv_flags::none);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLinesPerRound);
    req.send(zmq::const_buffer(nullptr, 0), zmq::send_flags::none);
    zmq::message_t last;
    (void)req.recv(last, zmq::recv_flags::none);
    server.join();
}
BENCHMARK(BM_PeerBareLockstepLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// Remembers each benchmark's real time per iteration (the median of its repetitions when it is
// repeated), to print the goal at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        auto median = medians.find(name);
        if (median != medians.end())
            return median->second;
        auto time = times.find(name);
        return time != times.end() ? time->second : 0;
    }

private:
    std::map<std::string, double> medians;
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = reporter.Time("BM_ConnectAndRunQb1MB/real_time");
    double peer = reporter.Time("BM_PeerPyzmqConnectAndRunQb1MB/real_time");
    if (ours > 0 && peer > 0) {
        double ratio = ours / peer;
        std::printf("run round trip %.2f ms / pyzmq peer %.2f ms = %.3f (goal <= 1.1: %s)\n", ours,
                    peer, ratio, ratio <= 1.1 ? "met" : "missed");
    }
    benchmark::Shutdown();
    return 0;
}
