#pragma once

// How the stand-in device agent listens and how it answers. The odd answers let tests play a
// slow, silent or broken device.

#include <optional>
#include <string>

struct AgentBehaviour {
    int delayMs = 0;             // wait before each reply
    bool silent = false;         // never reply
    bool shortReply = false;     // reply with fewer than 12 bytes
    bool malformedReply = false; // reply without the magic and with a length beyond the data
    int onlyCommand = -1;        // the odd answers above apply to this command only (-1: all)
    int checkAnswer = 1;         // the int answered to the check
    int previewAnswer = 1;
    // A fixed answer to the dictionary test instead of recognising the screen (unset: recognise).
    std::optional<std::string> ocrAnswer;
    std::optional<std::string> findAnswer;
};

// Which of the kernel's walls a script's process puts up; tests switch some off to show the
// others hold. A process that cannot keep out both the network and writes outside its run
// folder runs nothing.
struct ConfinementSwitches {
    bool landlock = true; // off: the read-only mount namespace keeps writes in the run folder
    bool namespaces = true;
    bool seccomp = true;
};

struct AgentOptions {
    std::string host = "127.0.0.1"; // address both sockets bind to ("*" for every interface)
    int cmdPort = 10081;            // 0 picks a free port
    int eventPort = 10082;          // 0 picks a free port
    // When set, the clients' channels are reached through adb (Agent::OpenClientStream) and
    // their Unix sockets are made in this folder (which only its owner may enter); unset, in a
    // folder of the agent's own behind the two TCP ports.
    std::string channelFolder;
    // A running script whose client has had no connection for this long is stopped.
    int orphanGraceMs = 30000;
    std::string screenshotPath; // the image file served as the screen
    std::string workDir;        // an existing folder where each run gets a fresh folder of the
                                // agent's naming (unset: a temporary folder)
    std::string runProgram;     // the script process's program (unset: beside this one)
    std::string bubblewrap;     // the sandbox's program (unset: "bwrap" on PATH)
    ConfinementSwitches confine;
    std::string logPath; // when set, one line per message received is appended here
    bool logToStderr = false;
    AgentBehaviour behaviour;
};
