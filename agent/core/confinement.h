#pragma once

// The kernel's walls around a script's process. Lua does not verify compiled chunks, so a
// crafted chunk can call any C function it forges; what it can then reach is decided here:
// no network (a network namespace of its own, and a system-call filter that refuses sockets),
// reads and writes only in its run folder (Landlock, or where the kernel has none a mount
// namespace in which everything else is read-only), no new privileges or capabilities, no new
// processes or programs, and limits on memory, file size and descriptors.

#include <cstddef>
#include <string>
#include <vector>

// Inside bubblewrap (run_sandbox.h) these are a second layer: the sandbox already gives the
// process namespaces of its own, a read-only root and a system-call allow-list.
struct ConfinementOptions {
    bool sandboxed = false;       // inside bubblewrap: its namespaces and mounts stand already
    bool landlock = true;         // false: the mount-namespace way even where Landlock exists
    bool namespaces = true;       // a network namespace (and user and mount ones where needed)
    bool seccomp = true;          // the system-call filter
    size_t addressSpaceBytes = 0; // RLIMIT_AS; 0 leaves it
    size_t fileSizeBytes = 0;     // RLIMIT_FSIZE; 0 leaves it
};

struct Confinement {
    bool noNetwork = false;            // a network namespace, or sockets refused by the filter
    bool noWrite = false;              // Landlock, or the read-only mount namespace
    std::vector<std::string> layers;   // what was set up
    std::vector<std::string> problems; // what could not be, with the reason
    bool Enough() const { return noNetwork && noWrite; }
    // One line for the agent's log: the layers, then what is missing.
    std::string Describe() const;
};

// Confines the calling process, which must have one thread only. runFolderFd is a directory
// descriptor of the run folder; it may be replaced by another descriptor of the same folder
// with the same number. Irreversible.
Confinement ConfineScriptProcess(int runFolderFd, const ConfinementOptions& options);

// The Landlock ABI version the kernel offers, or 0.
int LandlockAbi();
