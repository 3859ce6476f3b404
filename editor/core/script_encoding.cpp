#include "editor/core/script_encoding.h"

#include "platform/core/gbk.h"

void Utf8Scan::Feed(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size() && valid_; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (pending_ > 0) {
            if (c < low_ || c > high_) {
                valid_ = false;
                break;
            }
            --pending_;
            low_ = 0x80;
            high_ = 0xBF;
            continue;
        }
        if (c < 0x80)
            continue;
        nonAscii_ = true;
        if (c >= 0xC2 && c <= 0xDF) {
            pending_ = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            pending_ = 2;
            if (c == 0xE0)
                low_ = 0xA0; // shorter forms are overlong
            else if (c == 0xED)
                high_ = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            pending_ = 3;
            if (c == 0xF0)
                low_ = 0x90;
            else if (c == 0xF4)
                high_ = 0x8F; // above U+10FFFF
        } else {
            valid_ = false;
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
