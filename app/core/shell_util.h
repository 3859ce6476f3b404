#pragma once

// Handing things to the desktop: showing a file in the file manager, opening URLs and the help.

#include <functional>
#include <string>
#include <vector>

// Opens the folder holding path in the file manager with the item selected (D-Bus
// org.freedesktop.FileManager1.ShowItems; when no file manager answers, xdg-open on the folder).
// False for a path without a folder part or when nothing could be started.
bool ShowInExplorer(const std::string& path);
// Opens the URL in the user's browser (xdg-open). Returns 0, as callers expect.
int OpenUrlInBrowser(const std::string& url);
// Where the help is looked for, in order: "help.html", then "help.chm" in the program folder.
std::vector<std::string> HelpFileCandidates();
// The first of them that exists; empty when there is none.
std::string FindHelpFile();
// Opens that help file with xdg-open. False when there is none or xdg-open could not start.
bool OpenHelpFile();

// "file://" URI of an absolute path, with bytes outside the unreserved set percent-encoded.
std::string FileUri(const std::string& path);

// Tests replace how programs are started. wait: the caller needs the program's success (it is
// run to its end); otherwise it is started detached. Return whether it succeeded / started.
using ShellRunner = std::function<bool(const std::vector<std::string>& argv, bool wait)>;
void SetShellRunnerForTesting(ShellRunner runner); // empty restores the real one
