#pragma once

// How the stand-in device agent listens and how it answers. The odd answers let tests play a
// slow, silent or broken device.

#include <string>

struct AgentBehaviour {
    int delayMs = 0;             // wait before each reply
    bool silent = false;         // never reply
    bool shortReply = false;     // reply with fewer than 12 bytes
    bool malformedReply = false; // reply without the magic and with a length beyond the data
    int onlyCommand = -1;        // the odd answers above apply to this command only (-1: all)
    int checkAnswer = 1;         // the int answered to the check
    int previewAnswer = 1;
    std::string ocrAnswer = "ocr-text";
    std::string findAnswer = "12,34,1";
};

struct AgentOptions {
    std::string host = "127.0.0.1"; // address both sockets bind to ("*" for every interface)
    int cmdPort = 10081;            // 0 picks a free port
    int eventPort = 10082;          // 0 picks a free port
    std::string screenshotPath;     // the image file served as the screen
    std::string workDir;            // archives and packages' work folders (unset: a temp folder)
    std::string logPath;            // when set, one line per message received is appended here
    bool logToStderr = false;
    AgentBehaviour behaviour;
};
