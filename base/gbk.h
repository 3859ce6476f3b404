#pragma once

// GBK (code page 936) <-> UTF-8. Files keep the bytes Windows gives them (GBK); the program works
// in UTF-8 inside.

#include <string>
#include <string_view>

// Builds the conversion tables, which the first conversion would otherwise build (a few
// milliseconds); safe from any thread.
void PrepareGbkTables();

// Characters that have no form in the target become "?", as Windows does; never a silent stop.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// False when some character of the text has no GBK form (out is then unspecified).
bool Utf8ToGbkStrict(std::string_view utf8, std::string* out);

// Lossless pair for editor documents: a byte that is not valid GBK becomes the private-use code
// point U+F700 + byte, which the reverse turns back into the byte, so an untouched file saves
// byte for byte.
std::string GbkToUtf8Lossless(std::string_view gbk);
std::string Utf8ToGbkLossless(std::string_view utf8);
// The first well-formed character of the text that GBK has no form for (it would be written as
// "?"), as its UTF-8 bytes; empty when GBK holds every character. Stand-ins of raw bytes count
// as held.
std::string_view FirstCharWithoutGbk(std::string_view utf8);

// True when the text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);
// Where well-formed UTF-8 ends: the offset of the first byte that starts no character (or a
// character cut off at the end); npos when the whole text is well-formed.
size_t FirstBadUtf8Byte(std::string_view text);
// The same for GBK: the first byte that starts no character GBK can read (a lead byte without a
// trail it pairs with, 0xFF); npos when every byte belongs to a character.
size_t FirstBadGbkByte(std::string_view text);

// Whether text of unknown encoding (GBK unless marked) reads as UTF-8: well-formed UTF-8 and
// either made of three- and four-byte sequences only (Chinese in UTF-8, which GBK text almost
// never forms) or not GBK-shaped at all. Plain ASCII does not count.
bool LooksLikeUtf8(std::string_view text);

// Text stored without a mark of its encoding (names in project files and archives) in UTF-8:
// taken as UTF-8 when it looks so, else as GBK.
std::string StoredTextToUtf8(std::string_view stored);
// The stored form of a text: GBK as Windows writes it, unless GBK cannot hold the text or its GBK
// bytes would read back as other text (GBK that happens to look like UTF-8); then the UTF-8.
std::string Utf8ToStoredText(const std::string& utf8);

// The text with every malformed UTF-8 sequence replaced by U+FFFD (one per bad byte); well-formed
// text comes back unchanged.
std::string RepairUtf8(std::string_view text);
