#pragma once

// The agent's own temporary folder, "quobin-agent-XXXXXX" in the temporary directory: made at
// start, its file ".lock" held locked while the agent lives, removed at its end. Folders of the
// same user whose lock no live agent holds (left by one that crashed) are removed when the next
// one starts.

#include <string>

class OwnWorkRoot {
public:
    OwnWorkRoot() = default;
    ~OwnWorkRoot();
    OwnWorkRoot(const OwnWorkRoot&) = delete;
    OwnWorkRoot& operator=(const OwnWorkRoot&) = delete;

    // Removes stale folders, then makes and locks a new one; false with a reason.
    bool Make(std::string* error);
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_lockFd = -1;
};

// Removes the folders "quobin-agent-*" in folder that belong to this user, are older than a few
// seconds and have a ".lock" that no live agent holds. Returns how many went.
int RemoveStaleWorkRoots(const std::string& folder);
