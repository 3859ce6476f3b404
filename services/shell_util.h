#pragma once

// Handing things to the desktop: showing a file in the file manager, opening URLs and the help.

#include <functional>
#include <string>
#include <vector>

#include "base/desktop.h"

// Where the help is looked for, in order: "help.html", then "help.chm" in the program folder.
std::vector<std::string> HelpFileCandidates();
// The first of them that exists; empty when there is none.
std::string FindHelpFile();

// "file://" URI of an absolute path, with bytes outside the unreserved set percent-encoded.
std::string FileUri(const std::string& path);

// How the desktop's programs are started. wait: the caller needs the program's success (it is
// run to its end); otherwise it is started detached. Return whether it succeeded / started.
using ShellRunner = std::function<bool(const std::vector<std::string>& argv, bool wait)>;

// The desktop through its programs: D-Bus org.freedesktop.FileManager1.ShowItems (gdbus, then
// dbus-send) to show a file, else xdg-open on its folder; xdg-open for URLs and the help.
class ShellDesktop : public IDesktop {
public:
    // An empty runner starts the real programs.
    explicit ShellDesktop(ShellRunner runner = nullptr);

    bool ShowInExplorer(const std::string& path) override;
    int OpenUrlInBrowser(const std::string& url) override;
    bool OpenHelpFile() override;

private:
    bool Run(const std::vector<std::string>& argv, bool wait) const;

    ShellRunner m_runner;
};

// The program's own desktop, starting the real programs.
IDesktop& SystemDesktop();
