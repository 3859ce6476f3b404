#pragma once

// A packed script as the agent receives it: the archive's entries in memory and the entry index.

#include <cstdint>
#include <map>
#include <string>

struct PackedScript {
    std::map<std::string, std::string> files; // entry name (UTF-8, "/" separators) -> bytes
    std::string scriptEntry;                  // "kd_entry" of "entry.json"
    std::string resourceEntry;                // "rc_entry"
    std::string uiEntry;                      // "ui_entry"
    std::string pluginEntry;                  // "plugin_entry"
};

// The largest package the agent takes, and the most its entries may unpack to together.
constexpr size_t kMaxPackageBytes = 64u << 20;
constexpr uint64_t kMaxUnpackedBytes = 128u << 20;

// Every entry of a zip archive held in memory, within kMaxUnpackedBytes in all. false with a
// reason when it cannot be read.
bool UnpackArchive(const uint8_t* data, size_t length, std::map<std::string, std::string>* files,
                   std::string* error);
// Unpacks a ".qb" and reads its "entry.json". false with a reason.
bool LoadPackedScript(const uint8_t* data, size_t length, PackedScript* out, std::string* error);
// Reads only the archive's directory and its "entry.json": whether it can be run, without
// unpacking it. out receives the entry names, with no file contents. false with a reason.
bool CheckPackedScript(const uint8_t* data, size_t length, PackedScript* out, std::string* error);
// One string value of the one-line entry index (its values carry no escapes).
std::string EntryIndexValue(const std::string& json, const std::string& key);
// Source text as it is, or a device chunk unscrambled and made loadable here. false with a
// reason when a chunk cannot be decoded.
bool PrepareScript(const std::string& bytes, std::string* loadable, bool* binary,
                   std::string* error);
