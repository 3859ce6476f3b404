#include "agent/core/run_channel.h"

#include <cstring>

namespace {

void PutWord(std::string* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out->push_back(char((value >> (8 * i)) & 0xFF));
}

uint32_t Word(const char* bytes) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

const char kCutMark[] = "…(已截断)";

} // namespace

std::string EncodeRunFrame(const RunFrame& frame) {
    std::string body;
    body.push_back(char(frame.kind));
    if (frame.kind == RunFrameKind::kLog) {
        PutWord(&body, uint32_t(frame.line));
        PutWord(&body, uint32_t(frame.file.size()));
        body += frame.file;
    }
    body += frame.text;
    std::string out;
    out.reserve(4 + body.size());
    PutWord(&out, uint32_t(body.size()));
    return out + body;
}

std::string CutLogText(std::string text, size_t limit) {
    if (text.size() <= limit)
        return text;
    size_t mark = sizeof kCutMark - 1;
    size_t end = limit > mark ? limit - mark : 0;
    // Back up over continuation bytes to the start of a character.
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text + kCutMark;
}

void RunFrameReader::Feed(const char* bytes, size_t length) {
    if (m_broken)
        return;
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > (1u << 16)) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    m_buffer.append(bytes, length);
}

bool RunFrameReader::Next(RunFrame* frame) {
    if (m_broken || Pending() < 4)
        return false;
    const char* at = m_buffer.data() + m_start;
    uint32_t length = Word(at);
    if (length == 0 || length > kMaxRunFrameBytes) {
        m_broken = true;
        return false;
    }
    if (Pending() < 4 + size_t(length))
        return false;
    const char* body = at + 4;
    auto kind = RunFrameKind(uint8_t(body[0]));
    const char* rest = body + 1;
    size_t restLength = length - 1;
    if (kind == RunFrameKind::kLog) {
        if (restLength < 8 || Word(rest + 4) > restLength - 8) {
            m_broken = true;
            return false;
        }
        uint32_t fileLength = Word(rest + 4);
        frame->line = int(int32_t(Word(rest)));
        frame->file.assign(rest + 8, fileLength);
        frame->text.assign(rest + 8 + fileLength, restLength - 8 - fileLength);
    } else if (kind == RunFrameKind::kConfinement) {
        if (m_confined || restLength > kMaxConfinementBytes) {
            m_broken = true;
            return false;
        }
        m_confined = true;
        frame->line = 0;
        frame->file.clear();
        frame->text.assign(rest, restLength);
    } else {
        m_broken = true;
        return false;
    }
    frame->kind = kind;
    m_start += 4 + length;
    return true;
}
