#pragma once

// Editor documents on disk: GBK files read into UTF-8 text and written back, piece by piece, so
// that a large file never sits in memory in both encodings at once. The conversion is lossless
// (bytes that are not GBK survive a round trip, base/gbk.h).

#include <functional>
#include <string>
#include <string_view>

#include "base/script_encoding.h"

// Reads the file and hands its text, as UTF-8, to `sink` in pieces that each end on a character
// boundary. False with a message in *error when the file cannot be opened or read.
bool ReadGbkFileAsUtf8(const std::string& path, const std::function<void(std::string_view)>& sink,
                       std::string* error);

// Writes the UTF-8 text as GBK through the one atomic writer (base/atomic_file.h): links
// written through, permissions kept, synced. False with a message in *error, the old file
// untouched and no temporary file left, when anything fails.
bool WriteUtf8AsGbkFile(const std::string& path, std::string_view utf8, std::string* error);

// A script or layout file in the encoding script_encoding.h decides (*encoding gets it): GBK as
// ReadGbkFileAsUtf8 reads it, UTF-8 as it is without its byte-order mark.
bool ReadScriptFileAsUtf8(const std::string& path,
                          const std::function<void(std::string_view)>& sink,
                          ScriptEncoding* encoding, std::string* error);
// Writes the text back in the file's encoding (a byte-order mark again in front when it had
// one), as WriteUtf8AsGbkFile writes.
bool WriteUtf8ScriptFile(const std::string& path, std::string_view utf8, ScriptEncoding encoding,
                         std::string* error);

// Length of the longest prefix of GBK bytes that ends on a character boundary any decoder
// agrees on: after the last byte below 0x40 (GBK trail bytes are 0x40 and up). 0 when there is
// no such byte.
size_t GbkSafePrefix(std::string_view gbk);
// Length of the longest prefix of UTF-8 text that ends before the last character's first byte.
size_t Utf8SafePrefix(std::string_view utf8);
