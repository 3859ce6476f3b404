#pragma once

// The stop of a script's run: a request (from the stop signal, a gone agent or exitScript) that
// ends the script at its next instructions or wait, with no error line.

#include <ctime>

struct lua_State;

// Async-signal-safe.
void RequestRunStop();
bool RunStopRequested();

// The error a stopped script ends with; the runner reports no line for it.
extern const char kRunStopMarker[];
// Raises that error in the script.
int RaiseRunStop(lua_State* L);

// Milliseconds of the monotonic clock.
double MonotonicMs();

// Waits until the monotonic clock reaches untilMs; false at once when a stop is requested
// meanwhile (the stop signal is let in only while waiting, so it cannot slip in between).
bool WaitUnlessStopped(double untilMs);
