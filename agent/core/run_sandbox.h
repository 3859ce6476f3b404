#pragma once

// The outer walls of a script's process: bubblewrap ("bwrap") starts quobin-agent-run in a root
// of its own holding only the system's /usr (read-only), the runner, a private /proc and a
// minimal read-only /dev, with the run folder a size-bounded tmpfs at the run folder's own path
// as the one writable place; every namespace of its own (the user's ids mapped to nobody), no
// capabilities, a session of its own, ended with the agent. Before the runner starts, bwrap
// loads a system-call allow-list (below), so the runner itself starts behind it.
//
// Nothing runs with fewer walls: where bwrap is missing, cannot make its namespaces or the filter
// cannot be built, runs are refused with one line saying what is missing and how to get it.

#include <cstddef>
#include <string>
#include <vector>

// The run folder's room inside the sandbox: the files copied in and what the script writes.
constexpr size_t kRunFolderBytes = 128u << 20;
// What a run may leave behind: entries and how deep they go, copied back to the agent's folder.
constexpr size_t kRunFolderEntries = 4096;
constexpr int kRunFolderDepth = 8;
// The ids a script's process runs under inside its user namespace.
constexpr int kSandboxId = 65534;

// The system-call allow-list as a BPF program for bwrap's --seccomp; false with a reason.
bool BuildRunFilter(std::string* program, std::string* error);

// The bwrap found for the agent: the configured path when given, else "bwrap" on PATH; "" when
// there is none.
std::string FindBubblewrap(const std::string& configured);

struct SandboxPlan {
    std::string bubblewrap; // bwrap's path
    std::string runner;     // quobin-agent-run
    std::string workPath;   // the run folder's path, the tmpfs's inside
    int filterFd = -1;      // the allow-list, as numbered in bwrap's process
    int infoFd = -1;        // bwrap writes the sandbox's pid here
    std::vector<std::pair<int, std::string>> files; // descriptors copied into the run folder
    std::vector<std::string> environment;           // NAME=VALUE
    std::vector<std::string> runnerArgs;            // after the runner's path
};

// bwrap's argument vector, its own path first.
std::vector<std::string> SandboxArguments(const SandboxPlan& plan);

// The one line a refused run says, for what bwrap reported on its error output.
std::string SandboxFailureLine(const std::string& bubblewrapError);
// The line for a missing bwrap, and for a filter that could not be built.
std::string NoBubblewrapLine();
std::string NoFilterLine(const std::string& reason);

// The pid bwrap wrote to its info descriptor ("child-pid"), or 0.
int ParseSandboxPid(const std::string& info);

// Copies what a run left in its folder (from, inside the sandbox) into the agent's (to): regular
// files and folders, no links, within kRunFolderBytes, kRunFolderEntries and kRunFolderDepth.
// Files of the same name in `to` are replaced.
void CopyRunFolderBack(int from, int to);
