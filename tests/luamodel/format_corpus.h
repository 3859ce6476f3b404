#pragma once

// What the re-indenters' random tests share: texts made of the pieces a formatter reacts to, and
// the text with every white-space byte taken out (all a formatter may change).

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace format_test {

inline std::string WithoutWhiteSpace(std::string_view text) {
    std::string out;
    for (char c : text)
        if (std::string_view(" \t\r\n\v\f").find(c) == std::string_view::npos)
            out += c;
    return out;
}

// 600 seeded random texts of up to 59 pieces each.
inline std::vector<std::string> RandomCorpus(const std::vector<std::string>& pieces) {
    std::mt19937 random(20261212);
    std::vector<std::string> corpus;
    for (int i = 0; i < 600; ++i) {
        std::string text;
        int count = static_cast<int>(random() % 60);
        for (int k = 0; k < count; ++k)
            text += pieces[random() % pieces.size()];
        corpus.push_back(text);
    }
    return corpus;
}

} // namespace format_test
