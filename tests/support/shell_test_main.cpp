// Entry of the window tests of the shell: wx is set up once (under the test display) with the
// program's application object, which each test starts and ends itself; then GoogleTest runs.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstring>

#include "app/vemt_app.h"
#include "platform/web_view_life.h"

int main(int argc, char** argv) {
    // Listing the tests needs no display (GoogleTest takes its flags out of argv: look first).
    bool listOnly = false;
    for (int i = 1; i < argc; ++i)
        listOnly = listOnly || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    testing::InitGoogleTest(&argc, argv);
    if (listOnly)
        return RUN_ALL_TESTS();
    wxApp::SetInstance(new CvemtApp);
    if (!wxEntryStart(argc, argv))
        return 2;
    int result = RUN_ALL_TESTS();
    DestroyParkedWebViews(); // as the program does once its event loop has ended
    wxEntryCleanup();
    return result;
}
