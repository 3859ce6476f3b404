// Compiled chunks arrive inside plug-in files and packed scripts, so their reader must hold up
// against any bytes: checked, transcoded both ways, decoded from the device form and renamed.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "project/core/chunk_source.h"
#include "protocol/chunk_scramble.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string reason;
    bool valid = ValidateChunk(bytes, &reason);
    int width = ChunkSizeTWidth(bytes);
    for (int target : {4, 8}) {
        std::string out, back;
        bool ok = TranscodeChunk(bytes, target, &out, &reason);
        if (ok != valid)
            std::abort();
        // A transcoded chunk is valid and comes back unchanged.
        if (ok && (!ValidateChunk(out, &reason) || !TranscodeChunk(out, width, &back, &reason) ||
                   back != bytes))
            std::abort();
    }
    std::string decoded;
    bool device = DecodeDeviceChunk(bytes, &decoded, &reason);
    // Renaming a plug-in's code: only device chunks take a name, and they stay device chunks.
    std::string renamed;
    if (RenameDeviceChunk(bytes, "@插件/x.lua", &renamed) &&
        (!device || !DecodeDeviceChunk(renamed, &decoded, &reason)))
        std::abort();
    return 0;
}
