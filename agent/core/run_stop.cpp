#include "agent/core/run_stop.h"

#include <csignal>
#include <lua.hpp>
#include <poll.h>

namespace {
volatile sig_atomic_t g_stop = 0;
} // namespace

const char kRunStopMarker[] = "\x01script stopped";

void RequestRunStop() {
    g_stop = 1;
}

bool RunStopRequested() {
    return g_stop != 0;
}

int RaiseRunStop(lua_State* L) {
    return luaL_error(L, "%s", kRunStopMarker);
}

double MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

bool WaitUnlessStopped(double untilMs) {
    sigset_t stop, others;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigprocmask(SIG_BLOCK, &stop, &others);
    sigdelset(&others, SIGTERM);
    while (!g_stop) {
        double left = untilMs - MonotonicMs();
        if (left <= 0)
            break;
        timespec wait{time_t(left / 1000), long((left - double(time_t(left / 1000)) * 1000) * 1e6)};
        ppoll(nullptr, 0, &wait, &others);
    }
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    return !g_stop;
}
