// RunCommandCapture of /bin/true against a bare fork/exec/wait loop (the peer): the cost of the
// pipe, the descriptor closing, the process group and the supervision loop.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include "services/run_command.h"

namespace {

void BM_RunCommandCaptureTrue(benchmark::State& state) {
    for (auto _ : state) {
        int code = -1;
        std::string output;
        pid_t pid = RunCommandCapture(&code, {}, "/bin/true", &output);
        if (pid == 0 || code != 0)
            state.SkipWithError("run failed");
    }
}
BENCHMARK(BM_RunCommandCaptureTrue)->Unit(benchmark::kMicrosecond);

void BM_RunCommandCaptureTrueWithTimeLimit(benchmark::State& state) {
    for (auto _ : state) {
        int code = -1;
        std::string output;
        if (RunCommandCapture(&code, {}, "/bin/true", &output, 10000) == 0)
            state.SkipWithError("run failed");
    }
}
BENCHMARK(BM_RunCommandCaptureTrueWithTimeLimit)->Unit(benchmark::kMicrosecond);

void BM_PeerForkExecTrue(benchmark::State& state) {
    char name[] = "/bin/true";
    char* argv[] = {name, nullptr};
    for (auto _ : state) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::execv(name, argv);
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("run failed");
    }
}
BENCHMARK(BM_PeerForkExecTrue)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
