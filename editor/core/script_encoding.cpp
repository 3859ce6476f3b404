#include "editor/core/script_encoding.h"

#include <algorithm>
#include <cstdio>

#include "base/gbk.h"
#include "editor/core/line_breaks.h"

void Utf8Scan::Feed(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size() && m_valid; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (m_pending > 0) {
            if (c < m_low || c > m_high) {
                m_valid = false;
                break;
            }
            --m_pending;
            m_low = 0x80;
            m_high = 0xBF;
            continue;
        }
        if (c < 0x80)
            continue;
        m_nonAscii = true;
        if (c >= 0xC2 && c <= 0xDF) {
            m_pending = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            m_pending = 2;
            if (c == 0xE0)
                m_low = 0xA0; // shorter forms are overlong
            else if (c == 0xED)
                m_high = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            m_pending = 3;
            if (c == 0xF0)
                m_low = 0x90;
            else if (c == 0xF4)
                m_high = 0x8F; // above U+10FFFF
        } else {
            m_valid = false;
        }
    }
}

ScriptEncoding DecideScriptEncoding(std::string_view head, const Utf8Scan& scan) {
    if (head.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        return ScriptEncoding::kUtf8Bom;
    return scan.Valid() && scan.SawNonAscii() ? ScriptEncoding::kUtf8 : ScriptEncoding::kGbk;
}

ScriptEncoding DetectScriptEncoding(std::string_view bytes) {
    Utf8Scan scan;
    scan.Feed(bytes);
    return DecideScriptEncoding(bytes, scan);
}

std::string ScriptTextAsUtf8(std::string_view bytes) {
    switch (DetectScriptEncoding(bytes)) {
    case ScriptEncoding::kUtf8Bom:
        return std::string(bytes.substr(kUtf8Bom.size()));
    case ScriptEncoding::kUtf8:
        return std::string(bytes);
    case ScriptEncoding::kGbk:
        break;
    }
    return GbkToUtf8(bytes);
}

ScriptEncoding EncodingToSave(std::string_view utf8, ScriptEncoding loaded, std::string* unheld) {
    unheld->clear();
    if (loaded != ScriptEncoding::kGbk)
        return loaded;
    std::string_view first = FirstCharWithoutGbk(utf8);
    if (first.empty())
        return loaded;
    unheld->assign(first);
    return ScriptEncoding::kUtf8;
}

namespace {

EncodingFault FaultAt(std::string_view bytes, size_t pos) {
    return {LuaLineOfPosition(bytes, pos), static_cast<unsigned char>(bytes[pos])};
}

} // namespace

bool ScriptTextAsUtf8Checked(std::string_view bytes, std::string* utf8, EncodingFault* fault) {
    switch (DetectScriptEncoding(bytes)) {
    case ScriptEncoding::kUtf8Bom: {
        std::string_view text = bytes.substr(kUtf8Bom.size());
        size_t bad = FirstBadUtf8Byte(text);
        if (bad != std::string_view::npos) {
            *fault = FaultAt(bytes, kUtf8Bom.size() + bad);
            return false;
        }
        utf8->assign(text);
        return true;
    }
    case ScriptEncoding::kUtf8:
        utf8->assign(bytes);
        return true;
    case ScriptEncoding::kGbk:
        break;
    }
    size_t badGbk = FirstBadGbkByte(bytes);
    if (badGbk == std::string_view::npos) {
        *utf8 = GbkToUtf8(bytes);
        return true;
    }
    // The reading that goes further is the likelier one; its first fault is what to mend.
    size_t badUtf8 = FirstBadUtf8Byte(bytes);
    *fault = FaultAt(bytes, badUtf8 == std::string_view::npos ? badGbk : std::max(badGbk, badUtf8));
    return false;
}

std::string DescribeEncodingFault(const EncodingFault& fault) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "既不是UTF-8也不是GBK编码(第%d行有无法识别的字节0x%02X),请存为GBK或UTF-8",
                  fault.line, fault.byte);
    return text;
}
