#pragma once

// What a script's process sends the agent over its pipe: framed records, each a little-endian
// 32-bit length, a kind byte and the body. The process is not trusted: the agent's reader takes
// only well-formed frames within the size bound and treats anything else as the end of the run.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A log line's text is cut to this many bytes (at a character boundary).
constexpr size_t kMaxLogLineBytes = 1u << 20;
// The largest frame the reader takes: a whole log line with its file name and header.
constexpr size_t kMaxRunFrameBytes = kMaxLogLineBytes + 8192;
// The confinement goes into the agent's own log: one frame of a run, and short.
constexpr size_t kMaxConfinementBytes = 1024;

enum class RunFrameKind : uint8_t {
    kLog = 'L',         // [int32 line][uint32 file length][file][text]
    kConfinement = 'C', // the confinement the process got, as text for the agent's log
};

struct RunFrame {
    RunFrameKind kind = RunFrameKind::kLog;
    int line = 0;
    std::string file;
    std::string text;
};

std::string EncodeRunFrame(const RunFrame& frame);

// Cuts text to at most limit bytes without splitting a UTF-8 sequence, marking the cut.
std::string CutLogText(std::string text, size_t limit = kMaxLogLineBytes);

// Collects bytes from the pipe and hands out whole frames.
class RunFrameReader {
public:
    void Feed(const char* bytes, size_t length);
    // The next whole frame; false when none is complete yet. Sets Broken() on a frame that is
    // too long or malformed, or a second confinement, after which nothing more is returned.
    bool Next(RunFrame* frame);
    bool Broken() const { return m_broken; }
    // Bytes held that do not make a whole frame.
    size_t Pending() const { return m_buffer.size() - m_start; }

private:
    std::string m_buffer;
    size_t m_start = 0;
    bool m_broken = false;
    bool m_confined = false; // the confinement came
};
