#pragma once

// Handing things to the desktop: a file shown in the file manager, a URL or the help opened.
// Windows are given one object of this interface by whoever makes them; the program's own starts
// the desktop's programs (services/shell_util.h), tests give one that records.

#include <string>

class IDesktop {
public:
    virtual ~IDesktop() = default;

    // Opens the folder holding path in the file manager with the item selected. False for a
    // path without a folder part or when nothing could be started.
    virtual bool ShowInExplorer(const std::string& path) = 0;
    // Opens the URL in the user's browser. Returns 0, as callers expect.
    virtual int OpenUrlInBrowser(const std::string& url) = 0;
    // Opens the help file (FindHelpFile). False when there is none or nothing could start.
    virtual bool OpenHelpFile() = 0;
};
