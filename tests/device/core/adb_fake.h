#pragma once

// A stand-in "adb/adb" in a temporary program folder: it records every argument vector it gets
// and prints canned answers chosen by its whole argument text.

#include <string>
#include <vector>

#include "tests/support/test_support.h"

class FakeAdb {
public:
    FakeAdb();

    // The answer to the argument text args (joined by single blanks). delaySeconds makes the
    // fake sleep first (it records its process id in "pids" before it sleeps).
    void Answer(const std::string& args, const std::string& output, int exitCode = 0,
                int delaySeconds = 0);
    // Writes the script; call after the answers are set (again after changing them).
    void Install();

    std::string Path() const { return (m_dir / "adb" / "adb").string(); }
    std::string Folder() const { return m_dir.str(); }
    // Every call so far, one argument vector each.
    std::vector<std::vector<std::string>> Calls() const;
    // The calls' argument texts, joined by single blanks.
    std::vector<std::string> CallTexts() const;
    std::vector<int> SleeperPids() const;

private:
    struct Canned {
        std::string args;
        std::string output;
        int exitCode;
        int delaySeconds;
    };
    testing_support::TempDir m_dir;
    std::vector<Canned> m_answers;
};
