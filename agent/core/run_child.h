#pragma once

// The script's process, as the agent starts it ("quobin-agent-run"): confines itself, unpacks
// the package from its run folder and runs the entry script, sending its lines to the agent.
//
//   quobin-agent-run ARCHIVE_NAME [--no-landlock] [--no-namespaces] [--no-seccomp]
//                    [--work-path=PATH]
//   quobin-agent-run --probe      (ends at once: the agent's check that the sandbox stands)
//   It runs inside bubblewrap (run_sandbox.h); descriptor 3: the pipe to the agent; 5: the
//   archive; 6 and 7: its start and the agent's go. PATH: the run folder's path as the agent names
//   it, where the sandbox's run folder stands and what the script's getWorkPath answers; opened as
//   descriptor 4.
//
// Exit status: 0 when the script ran (whatever its end), kRunRefused when it could not be
// confined and ran nothing, kRunBadPackage when the package could not be read.

#include <cstddef>

constexpr int kRunPipeFd = 3;
constexpr int kRunFolderFd = 4;
constexpr int kRunArchiveFd = 5;
// The runner's first act: a byte on kRunStartedFd, then it waits for one on kRunGoFd (the agent
// has the sandbox's run folder in hand by then).
constexpr int kRunStartedFd = 6;
constexpr int kRunGoFd = 7;
constexpr int kRunRefused = 3;
constexpr int kRunBadPackage = 2;
constexpr char kWorkPathFlag[] = "--work-path=";
constexpr char kProbeFlag[] = "--probe";

// The bounds of a script's process: the script's memory with the unpacked package and room for
// the program itself, and the largest file it may write.
constexpr size_t kRunAddressSpaceBytes = (256u + 128u + 128u) << 20;
constexpr size_t kRunFileSizeBytes = 64u << 20;

int RunChildMain(int argc, char** argv);
