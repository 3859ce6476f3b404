#pragma once

// Packed scripts for the agent's tests, built with the zip writer as the packer does.

#include <string>
#include <utility>
#include <vector>

// A zip archive in memory holding the entries in order.
std::string BuildQb(const std::vector<std::pair<std::string, std::string>>& entries);
// The packer's one-line index for an entry script in the script folder.
std::string EntryJson(const std::string& script);
// Lua source compiled here and turned into the device's form (4-byte size_t, scrambled).
std::string DeviceChunk(const std::string& source, const std::string& chunkName);
