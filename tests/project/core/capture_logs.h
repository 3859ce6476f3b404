#pragma once

// What the compiler, packer and publish tests read back: the compile log handed to the code under
// test, and the output pane's lines.

#include <mutex>
#include <string>
#include <vector>

#include "base/ilog.h"
#include "base/output_log.h"

namespace project_test {

// Every compile message, in order.
struct RecordingLog final : ILog {
    struct Entry {
        int line;
        std::string file;
        std::string text;
    };
    std::vector<Entry> entries;
    void Log(int line, const char* file, const char* text) override {
        entries.push_back({line, file, text});
    }
    // The messages as "line:file:text".
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const Entry& e : entries)
            lines.push_back(std::to_string(e.line) + ":" + e.file + ":" + e.text);
        return lines;
    }
};

// The output pane's lines while the object lives; with markClears, "<clear>" where the pane was
// emptied.
class OutputCapture {
public:
    explicit OutputCapture(bool markClears = false) {
        OutputSink sink{[this](const OutputRecord& r) { Add(r.text); }, nullptr};
        if (markClears)
            sink.clear = [this] { Add("<clear>"); };
        SetOutputSink(sink);
    }
    ~OutputCapture() { SetOutputSink({}); }
    std::vector<std::string> lines;

private:
    void Add(const std::string& line) {
        std::lock_guard<std::mutex> guard(m_lock);
        lines.push_back(line);
    }
    std::mutex m_lock;
};

} // namespace project_test
