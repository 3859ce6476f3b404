// Entry of the window tests: wx is set up once (under the test display), then GoogleTest runs.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstring>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            return RUN_ALL_TESTS();
    if (!wxEntryStart(argc, argv))
        return 2;
    int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
