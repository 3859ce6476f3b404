#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/vemt_app.h"
#include "services/process_locale.h"

namespace {

int g_startExitStatus = -1;

// Keeps the status of a start-up that ended early (a second instance ends with 0) past the
// application object's deletion.
class QuobinApp : public CvemtApp {
public:
    bool OnInit() override {
        delete wxLog::SetActiveTarget(new wxLogGui); // the toolkit is up: messages in boxes
        bool started = CvemtApp::OnInit();
        if (!started)
            g_startExitStatus = GetStartExitStatus();
        return started;
    }
};

} // namespace

int main(int argc, char** argv) {
    // Before the toolkit starts, so GTK and Pango come up in the user's language.
    SetProcessLocale();
    // Until the toolkit is up, the class library's messages go to standard error: without a
    // display it would try to show its "cannot start" message in a box, and abort.
    wxLog::SetActiveTarget(new wxLogStderr);
    wxApp::SetInstance(new QuobinApp); // wx's start-up takes it over and deletes it at the end
    int status = wxEntry(argc, argv);
    if (g_startExitStatus >= 0)
        return g_startExitStatus;
    return status;
}
