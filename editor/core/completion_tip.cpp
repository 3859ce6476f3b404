#include "editor/core/completion_tip.h"

#include <cstdlib>

namespace {

// Length of the UTF-8 sequence starting with this byte (1 for a stray byte).
size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

std::string_view TrimTrailingSpaces(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

void WrapLine(std::string_view line, int maxWidth, const TextMeasure& measure,
              std::vector<std::string>& lines) {
    while (!line.empty()) {
        if (measure(line) <= maxWidth) {
            lines.emplace_back(line);
            return;
        }
        // The longest prefix of whole characters that fits; at least one character.
        size_t fit = 0;
        size_t lastSpace = std::string_view::npos;
        while (fit < line.size()) {
            size_t next = fit + SequenceLength(static_cast<unsigned char>(line[fit]));
            if (next > line.size())
                next = line.size();
            if (fit > 0 && measure(line.substr(0, next)) > maxWidth)
                break;
            if (line[fit] == ' ')
                lastSpace = fit;
            fit = next;
        }
        size_t cut = fit;
        size_t resume = fit;
        if (lastSpace != std::string_view::npos && lastSpace > 0) {
            cut = lastSpace;
            resume = lastSpace + 1;
        }
        lines.emplace_back(TrimTrailingSpaces(line.substr(0, cut)));
        line.remove_prefix(resume);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
    }
}

} // namespace

std::vector<std::string> LayoutTipText(std::string_view text, int maxWidth,
                                       const TextMeasure& measure) {
    std::vector<std::string> lines;
    size_t begin = 0;
    while (true) {
        size_t end = text.find_first_of("\r\n", begin);
        std::string_view line = text.substr(
            begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        if (line.empty() && end == std::string_view::npos && begin > 0)
            break; // the text ends with a line end: no empty last line
        if (line.empty())
            lines.emplace_back();
        else
            WrapLine(line, maxWidth, measure, lines);
        if (end == std::string_view::npos)
            break;
        begin = end + 1;
        if (text[end] == '\r' && begin < text.size() && text[begin] == '\n')
            ++begin;
    }
    return lines;
}

bool HoverMoved(HoverState& state, int x, int y, int position) {
    state.position = position;
    if (state.tracking == 0) {
        state.tracking = 1;
        state.anchorX = x;
        state.anchorY = y;
        return false;
    }
    return std::abs(x - state.anchorX) > kHoverSlop || std::abs(y - state.anchorY) > kHoverSlop;
}

void HoverTick(HoverState& state) {
    state.tracking = 0;
}
