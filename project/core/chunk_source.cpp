#include "project/core/chunk_source.h"

#include "protocol/chunk_scramble.h"

namespace {

constexpr std::size_t kSourceOffset = chunk_format::kHeaderSize + 1; // after the upvalue count

// Length of the dumped string at `pos` (its length field included); 0 when it does not fit.
std::size_t StringFieldSize(std::string_view chunk, std::size_t pos) {
    if (pos >= chunk.size())
        return 0;
    unsigned char small = static_cast<unsigned char>(chunk[pos]);
    if (small != 0xFF)
        return small == 0 ? 1 : small; // 1 length byte + (small - 1) bytes
    if (chunk.size() - pos < 1 + kDeviceSizeT)
        return 0;
    std::size_t size = 0;
    for (int i = kDeviceSizeT; i >= 1; --i)
        size = size << 8 | static_cast<unsigned char>(chunk[pos + i]);
    return 1 + kDeviceSizeT + (size == 0 ? 0 : size - 1);
}

void AppendStringField(std::string* out, std::string_view text) {
    std::size_t size = text.size() + 1;
    if (size < 0xFF) {
        out->push_back(static_cast<char>(size));
    } else {
        out->push_back(static_cast<char>(0xFF));
        for (int i = 0; i < kDeviceSizeT; ++i)
            out->push_back(static_cast<char>(size >> (8 * i) & 0xFF));
    }
    out->append(text);
}

} // namespace

bool RenameDeviceChunk(std::string_view scrambled, std::string_view source, std::string* out) {
    std::string plain(scrambled);
    UnscrambleChunkBytes(plain.data(), plain.size(), 0);
    if (ChunkSizeTWidth(plain) != kDeviceSizeT || !ValidateChunk(plain, nullptr))
        return false;
    std::size_t field = StringFieldSize(plain, kSourceOffset);
    if (field == 0 || field > plain.size() - kSourceOffset)
        return false;
    std::string renamed = plain.substr(0, kSourceOffset);
    AppendStringField(&renamed, source);
    renamed.append(plain, kSourceOffset + field, std::string::npos);
    if (!ValidateChunk(renamed, nullptr))
        return false;
    ScrambleChunkBytes(renamed.data(), renamed.size(), 0);
    *out = std::move(renamed);
    return true;
}
