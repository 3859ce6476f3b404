#pragma once

#include <cstdlib>
#include <filesystem>

namespace testing_support {

// Points the program's folder, its settings and its run-time files (the single-instance socket)
// into `folder`, so that a started program neither reads nor disturbs the user's own.
inline void PrepareShellEnvironment(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "program");
    std::filesystem::create_directories(folder / "config");
    std::filesystem::create_directories(folder / "runtime");
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    setenv("QUOBIN_PROGRAM_DIR", (folder / "program").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
}

} // namespace testing_support
