#pragma once

// Plug-in files ".luae": a function description (symbol-library XML) and a compiled chunk.
//
// Layout, all integers 32-bit unsigned little-endian:
//   total (= file length) | description length x | description | code length c | code
// so total = 12 + x + c.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "luamodel/symbol.h"

// Plug-in files larger than this are refused on reading and writing.
inline constexpr std::uint64_t kMaxPluginFileBytes = std::uint64_t(256) << 20;
// The description written when the plug-in has none: the declaration alone (54 bytes).
inline constexpr char kPluginEmptyDescription[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>";

struct PluginFile {
    std::string description; // the description blob (GBK XML)
    std::string code;        // the compiled, scrambled chunk

    // Fills the record from a ".luae" file. On failure the record is left empty.
    bool LoadPluginFile(const std::string& path);
    // The same from the file's bytes.
    bool LoadPluginBytes(std::string_view bytes);
    void FreePluginFile();
    // Adds one Symbol per described function, under its name; a name met again overwrites the
    // earlier record. A record without a description, or one that does not parse or exceeds the
    // layout limits of xml_limits.h, adds nothing.
    // Result always 0.
    int ParsePluginApi(std::map<std::string, Symbol>* symbols) const;
};

// Reads one length-prefixed blob at the stream's position; remaining is the number of file bytes
// from there to the end. Refuses a zero length or one that does not fit in what remains.
bool ReadPluginBlob(std::FILE* file, std::uint64_t remaining, std::string* blob);

// The file bytes of a plug-in with this description and code.
std::string FormatPluginFile(std::string_view description, std::string_view code);
// Writes a ".luae" from a description file and a code file. A missing or empty description file
// gives the declaration alone; a missing or empty code file writes nothing. The file is replaced
// atomically. False when nothing was written.
bool SavePluginFile(const std::string& luae_path, const std::string& description_path,
                    const std::string& code_path);
