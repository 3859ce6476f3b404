// Our deflate encoder against zlib's inflate on arbitrary input, read in chunks of a size the
// input chooses; then the same bytes through a whole memory archive and back. A first byte with
// its top bit set repeats the rest (a byte changed in each copy) past 64 KiB, so even small
// inputs reach the window slide, the longer match chains and several blocks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "zip/deflate.h"
#include "zip/zip.h"

namespace {

struct Source {
    const uint8_t* data;
    size_t size;
    size_t pos;
    size_t chunk;
    std::string out;
};

long Read(void* ctx, uint8_t* buffer, size_t n) {
    auto* s = static_cast<Source*>(ctx);
    size_t take = s->size - s->pos;
    if (take > n)
        take = n;
    if (take > s->chunk)
        take = s->chunk;
    std::memcpy(buffer, s->data + s->pos, take);
    s->pos += take;
    return static_cast<long>(take);
}

bool Flush(void* ctx, const uint8_t* data, size_t n) {
    static_cast<Source*>(ctx)->out.append(reinterpret_cast<const char*>(data), n);
    return true;
}

void CheckInflate(const std::string& packed, const uint8_t* data, size_t size) {
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    std::string out(size + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int r = inflate(&z, Z_FINISH);
    size_t produced = out.size() - z.avail_out;
    inflateEnd(&z);
    if (r != Z_STREAM_END || produced != size || std::memcmp(out.data(), data, size) != 0)
        abort();
}

// The rest of the input repeated to 64 KiB + data[1] * 512 bytes.
std::vector<uint8_t> Tiled(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    const uint8_t* body = data + 2;
    size_t length = size - 2;
    size_t target = (64u << 10) + data[1] * 512u;
    for (size_t copy = 0; length > 0 && out.size() < target; copy++) {
        out.insert(out.end(), body, body + length);
        out[out.size() - 1 - copy % length] ^= static_cast<uint8_t>(copy);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* rawData, size_t rawSize) {
    static ZipDeflateState state;
    std::vector<uint8_t> tiled;
    if (rawSize > 2 && (rawData[0] & 0x80))
        tiled = Tiled(rawData, rawSize);
    const uint8_t* data = tiled.empty() ? rawData : tiled.data();
    size_t size = tiled.empty() ? rawSize : tiled.size();
    size_t chunk = rawSize > 0 ? 1 + rawData[0] * 97 : 1;
    Source s{data, size, 0, chunk, {}};
    uint8_t out[1024];
    if (!state.Compress(Read, Flush, &s, out, sizeof out))
        abort();
    CheckInflate(s.out, data, size);

    ZipHandle* w = ZipCreateBuffer(nullptr, static_cast<uint32_t>(size + size / 8 + 4096));
    if (ZipAddBuffer(w, "f.lua", data, static_cast<uint32_t>(size)) != ZipOk)
        abort();
    void* mem;
    uint32_t length;
    if (ZipGetMemory(w, &mem, &length) != ZipOk)
        abort();
    ZipHandle* r = UnzipOpenBuffer(mem, length);
    std::string back(size, '\0');
    if (!r || UnzipItem(r, 0, back.data(), static_cast<uint32_t>(size)) != ZipOk ||
        std::memcmp(back.data(), data, size) != 0)
        abort();
    UnzipClose(r);
    ZipClose(w);
    return 0;
}
