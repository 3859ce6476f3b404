#pragma once

// Each window test process runs on an X server of its own, so window tests run side by side
// (ctest -j) and none sees another's windows, focus, clipboard or window manager.

namespace testing_support {

// Starts Xvfb on a free display number and points DISPLAY at it, unless QUOBIN_TEST_DISPLAY is
// "inherit" (a person watching the tests on their own display). Call before the class library
// opens the display, while the process has one thread. The server ends with the process, also
// when the process is killed. False, with the reason on standard error, when no server started.
bool StartOwnDisplay();

} // namespace testing_support
