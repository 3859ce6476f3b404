// Entry of the window tests of the shell: the program's application object, which each test
// starts and ends itself.
#include "app/vemt_app.h"
#include "tests/support/window_test_main.h"

int main(int argc, char** argv) {
    return testing_support::RunWindowTests(argc, argv, [] { return new CvemtApp; });
}
