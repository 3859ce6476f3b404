// Entry of the window tests of one subsystem: wx's own application object, as no test starts the
// program.
#include <wx/image.h>

#include "tests/support/window_test_main.h"

int main(int argc, char** argv) {
    return testing_support::RunWindowTests(
        argc, argv, [] { return new wxApp; }, [] { wxInitAllImageHandlers(); });
}
