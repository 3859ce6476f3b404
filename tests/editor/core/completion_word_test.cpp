#include <gtest/gtest.h>

#include <string>

#include "editor/core/completion_word.h"

TEST(CompletionWord, SeparatorsAreExactlyTheListedBytes) {
    const std::string separators = "=,*+-/\\()\r\t\n\f \v:~[]%$?\"'{};";
    for (int byte = 0; byte < 256; ++byte) {
        bool listed = byte != 0 && separators.find(static_cast<char>(byte)) != std::string::npos;
        EXPECT_EQ(IsCompletionSeparator(static_cast<unsigned char>(byte)), listed) << byte;
    }
}

TEST(CompletionWord, WordAroundTheCaret) {
    struct Case {
        const char* line;
        int offset;
        const char* word; // null: no word
        int start;
    };
    const Case cases[] = {
        {"ta", 2, "ta", 0},
        {"x = ta", 6, "ta", 4},
        {"x = tap(1)", 6, "tap", 4},        // the part after the caret belongs to the word
        {"x = tap(1)\r\n", 10, nullptr, 0}, // caret after ")" and before CR
        {"tap()", 4, nullptr, 0},           // between the brackets
        {"tap(x)", 4, "x", 4},              // a separator before the caret: the word after it
        {"ta", 0, nullptr, 0},              // caret at the line's start
        {"", 0, nullptr, 0},
        {"  ", 2, nullptr, 0},            // separators only
        {"a.b<c>#_9", 4, "a.b<c>#_9", 0}, // ".", "<", ">", "#", "_", digits are word bytes
        {"x=按钮", 5, "按钮", 2},         // inside a UTF-8 character: never split
        {"\t<按", 2, "<按", 1},
        {"ab", 3, nullptr, 0}, // beyond the line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " @" + std::to_string(c.offset));
        std::string word = "unchanged";
        int start = -7;
        bool found = FindWordInLine(c.line, c.offset, &word, &start);
        EXPECT_EQ(found, c.word != nullptr);
        if (c.word) {
            EXPECT_EQ(word, c.word);
            EXPECT_EQ(start, c.start);
        }
    }
}
