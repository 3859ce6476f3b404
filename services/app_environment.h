#pragma once

// The headless part of start-up: paths, folders, the settings lock and the first load of
// "cfg.xml". It starts no thread: the thread pool belongs to the application. The single-instance check (platform/core/single_instance.h) runs
// before it, the windows and the symbol library after it.

#include <string>

struct AppEnvironmentStatus {
    bool pathsReady = false;    // a writable application folder was found
    bool settingsReady = false; // "cfg.xml" is loaded and on disk
    bool settingsReset = false; // a broken "cfg.xml" was kept as "cfg.xml.bad"
    std::string message;        // UTF-8, for the user when something is not ready; else empty

    bool ok() const { return pathsReady && settingsReady; }
};

// Runs once per call; start-up calls it once. An empty programFolder means the executable's
// folder (see app_paths.h).
AppEnvironmentStatus InitAppEnvironment(const std::string& programFolder = std::string());

