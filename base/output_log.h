#pragma once

// Lines for the output pane, from any thread. The main frame installs the sink; until it does (and
// after it is gone) lines are dropped. Every call waits until the line is handled.

#include <functional>
#include <string>

constexpr int kOutputColour = 0x804000;

struct OutputRecord {
    int colour = kOutputColour;
    std::string text;       // UTF-8
    std::string file;       // UTF-8, empty for plain lines
    std::string baseFolder; // the folder the file is resolved against when no script has run
    int line = -1;          // -1 for plain lines
    int showLog = 0;        // non-zero brings the log tab to the front
};

void SendOutputRecord(const std::string& baseFolder, const std::string& file, int line,
                      const std::string& text, int colour, int showLog);
void PrintToOutput(int showLog, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintToLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ClearOutputLog();

// The receiving side (the main frame). Each sink is called on the sender's thread and must
// return once the record is handled; pass empty functions to detach.
struct OutputSink {
    std::function<void(const OutputRecord&)> record;
    std::function<void()> clear;
};
void SetOutputSink(OutputSink sink);

// While it lives, the lines and clears of the thread that made it go to `route` instead of the
// installed sink. For a worker whose owner joins it on the window thread: the owner routes them
// through its own message target, which it marks closing before the join, so the worker never
// waits for a window thread that is waiting for it.
class OutputRoute {
public:
    explicit OutputRoute(OutputSink route);
    ~OutputRoute();
    OutputRoute(const OutputRoute&) = delete;
    OutputRoute& operator=(const OutputRoute&) = delete;

private:
    OutputSink m_route;
    const OutputSink* m_previous;
};
