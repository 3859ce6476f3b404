#pragma once

// The source name a compiled chunk carries. Lua keeps it in the main function only (nested
// functions inherit it) and uses it for every message about the chunk, so it decides what an
// error on the device names: it must be the script's place in the packed script, never a path of
// the machine that compiled it.

#include <string>
#include <string_view>

// The device-form chunk (4-byte size_t, scrambled) with its source replaced by `source` (for
// example "@插件/tools.lua"). False, *out untouched, when the bytes are no well-formed device
// chunk.
bool RenameDeviceChunk(std::string_view scrambled, std::string_view source, std::string* out);
