#pragma once

// The entry of a window test program: wx is set up once (on a display of its own) with the
// application object given, then GoogleTest runs, then wx is taken down as the program does.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/web_view_life.h"
#include "tests/support/own_display.h"

namespace testing_support {

// A failed wx assertion fails the running test and goes on, instead of waiting in wx's own
// dialog for a click no test gives.
inline void FailOnWxAssert(const wxString& file, int line, const wxString& func,
                           const wxString& cond, const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assertion \"" << cond.utf8_string() << "\" failed in " << func.utf8_string()
        << "(): " << msg.utf8_string();
}

// makeApp gives the application object; afterStart runs once wx is up, before the first test.
inline int RunWindowTests(int argc, char** argv, const std::function<wxApp*()>& makeApp,
                          const std::function<void()>& afterStart = {}) {
    // Listing the tests needs no display (GoogleTest takes its flags out of argv: look first).
    bool listOnly = false;
    for (int i = 1; i < argc; ++i)
        listOnly = listOnly || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    testing::InitGoogleTest(&argc, argv);
    // The program's update check reaches no outside host from a test, however the test program
    // was started; a test that wants the check points it at its own server.
    setenv("QUOBIN_UPDATE_URL", "off", 0);
    // No test display has an accessibility bus; GTK's bridge to it would only warn that it is
    // missing (make sets it for everything it runs).
    setenv("NO_AT_BRIDGE", "1", 0);
    if (listOnly)
        return RUN_ALL_TESTS();
    if (!StartOwnDisplay())
        return 2;
    wxSetAssertHandler(&FailOnWxAssert);
    wxApp::SetInstance(makeApp());
    if (!wxEntryStart(argc, argv))
        return 2;
    if (afterStart)
        afterStart();
    int result = RUN_ALL_TESTS();
    DestroyParkedWebViews(); // as the program does once its event loop has ended
    wxEntryCleanup();
    return result;
}

} // namespace testing_support
