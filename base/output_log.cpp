#include "base/output_log.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

std::mutex g_sinkLock;
std::shared_ptr<const OutputSink> g_sink;

std::shared_ptr<const OutputSink> CurrentSink() {
    std::lock_guard<std::mutex> guard(g_sinkLock);
    return g_sink;
}

std::string FormatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

} // namespace

void SetOutputSink(OutputSink sink) {
    auto next =
        (sink.record || sink.clear) ? std::make_shared<const OutputSink>(std::move(sink)) : nullptr;
    std::lock_guard<std::mutex> guard(g_sinkLock);
    g_sink = std::move(next);
}

void SendOutputRecord(const std::string& baseFolder, const std::string& file, int line,
                      const std::string& text, int colour, int showLog) {
    auto sink = CurrentSink();
    if (!sink || !sink->record || text.empty())
        return;
    OutputRecord record;
    record.colour = colour;
    record.text = text;
    record.file = file;
    record.baseFolder = baseFolder;
    record.line = line;
    record.showLog = showLog;
    sink->record(record);
}

void PrintToOutput(int showLog, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    SendOutputRecord("", "", -1, text, kOutputColour, showLog);
}

void PrintToLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    SendOutputRecord("", "", -1, text, kOutputColour, 0);
}

void ClearOutputLog() {
    auto sink = CurrentSink();
    if (sink && sink->clear)
        sink->clear();
}
