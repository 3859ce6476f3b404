#include "base/output_log.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

std::mutex g_sinkLock;
std::shared_ptr<const OutputSink> g_sink;

// The route of this thread, when it has one.
thread_local const OutputSink* t_route = nullptr;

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

OutputRoute::OutputRoute(OutputSink route) : m_route(std::move(route)), m_previous(t_route) {
    t_route = &m_route;
}

OutputRoute::~OutputRoute() {
    t_route = m_previous;
}

void SendOutputRecord(const std::string& baseFolder, const std::string& file, int line,
                      const std::string& text, int colour, int showLog) {
    auto sink = t_route ? nullptr : CurrentSink();
    const OutputSink* target = t_route ? t_route : sink.get();
    if (!target || !target->record || text.empty())
        return;
    OutputRecord record;
    record.colour = colour;
    record.text = text;
    record.file = file;
    record.baseFolder = baseFolder;
    record.line = line;
    record.showLog = showLog;
    target->record(record);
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
    if (t_route) {
        if (t_route->clear)
            t_route->clear();
        return;
    }
    auto sink = CurrentSink();
    if (sink && sink->clear)
        sink->clear();
}
