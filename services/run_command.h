#pragma once

// Running outside programs: posix_spawn with an argument vector (no shell, no length limit),
// standard output and error on one pipe drained while waiting, every other descriptor closed in
// the child, an optional time limit that kills the child's process group and reaps it, and an
// environment given to the child only.

#include <string>
#include <sys/types.h>
#include <vector>

// "NAME=value" entries.
using Environment = std::vector<std::string>;

Environment CurrentEnvironment();
// The value of name in env, or "" (found set to false) when absent.
std::string GetEnvironmentValue(const Environment& env, const std::string& name,
                                bool* found = nullptr);
void SetEnvironmentValue(Environment* env, const std::string& name, const std::string& value);

// env with the Java runtime's "bin" and "lib" folders (GetJrePath) put in front of PATH, for the
// Java tools. The process's own PATH is never changed, so nothing needs restoring.
Environment PrependJrePath(Environment env = CurrentEnvironment());

enum class RunOutcome {
    Exited,      // exitCode is the program's status
    Signalled,   // ended by a signal; exitCode is 128 + the signal
    TimedOut,    // killed (with its process group) after the time limit
    StartFailed, // could not be started (missing program, not executable, ...)
};

struct CommandResult {
    RunOutcome outcome = RunOutcome::StartFailed;
    int exitCode = -1;
    pid_t pid = 0;
    std::string output; // standard output and error, every byte, also after a time-out
    int error = 0;      // errno of a failed start
};

struct CommandOptions {
    unsigned timeLimitMs = 0;                 // 0: no limit
    const Environment* environment = nullptr; // null: this process's environment
    std::string workingFolder;                // empty: the current folder
};

// Runs program with args (argv[1..]; argv[0] is program). A program without "/" is looked up
// in the PATH of the child's environment.
CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args,
                         const CommandOptions& options = CommandOptions());

// The classic form: returns the child's process id when it ran to its end (its output appended
// to *output and its status in *exitCode), or 0 when it could not start (output untouched) or
// ran past the time limit (killed and reaped; output untouched, *exitCode -1).
pid_t RunCommandCapture(int* exitCode, const std::vector<std::string>& args,
                        const std::string& program, std::string* output, unsigned timeLimitMs = 0,
                        const Environment* environment = nullptr);

// Starts program in a new session with no standard streams and does not wait for it: it is the
// child of a process that ends at once, so init reaps it and no thread of ours waits. False when
// it could not be started.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& args);
