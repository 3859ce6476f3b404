// How long a device search's stop holds up the user-interface thread: the discovery engine
// (woken at once) against the peer, a plain engine loop that waits in 500 ms selects and is
// joined after its flag is cleared.
//
// The process first moves into a network namespace of its own (loopback only), so the engine
// sends nothing anywhere.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <sched.h>
#include <sys/select.h>
#include <thread>

#include "protocol/discovery.h"

namespace {

bool g_isolated = false;

void Settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void BM_EngineStop(benchmark::State& state) {
    if (!g_isolated) {
        state.SkipWithError("no network namespace of its own");
        return;
    }
    SsdpConfig* config = SsdpNewConfig();
    for (auto _ : state) {
        state.PauseTiming();
        SsdpContext* engine = SsdpStart(config);
        Settle();
        state.ResumeTiming();
        SsdpStop(engine);
    }
}
BENCHMARK(BM_EngineStop)->Unit(benchmark::kMillisecond)->Iterations(10);

// Peer: the select-paced loop that notices its stop flag only when its wait ends.
void BM_SelectLoopStop(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::atomic<int> running{1};
        std::thread loop([&] {
            while (running.load() == 1) {
                timeval wait{0, 500 * 1000};
                select(0, nullptr, nullptr, nullptr, &wait);
            }
        });
        Settle();
        state.ResumeTiming();
        running = 0;
        loop.join();
    }
}
BENCHMARK(BM_SelectLoopStop)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    g_isolated = unshare(CLONE_NEWNET) == 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
