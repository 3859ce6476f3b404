#include "zip/crc32.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Table k gives the CRC contribution of a byte followed by k zero bytes, so 16 bytes are folded
// in with 16 independent lookups (little-endian loads).
struct CrcTables {
    uint32_t t[16][256];
    CrcTables() {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        for (uint32_t n = 0; n < 256; n++) {
            for (int k = 1; k < 16; k++)
                t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
        }
    }
};

const CrcTables& Tables() {
    static const CrcTables tables;
    return tables;
}

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Slicing by 16: the portable path, and the tail of the folding one.
uint32_t TableCrc(uint32_t crc, const uint8_t* p, size_t length) {
    const auto& t = Tables().t;
    while (length >= 16) {
        uint32_t a = Load32(p) ^ crc, b = Load32(p + 4), c = Load32(p + 8), d = Load32(p + 12);
        crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
              t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
              t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
              t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
        p += 16;
        length -= 16;
    }
    while (length--)
        crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__)

// Carry-less multiplication folds four 16-byte lanes at a time: each lane is multiplied by
// x^(512+32) and x^512 mod P (bit-reflected) and added to the data 64 bytes on; one lane is left,
// reduced to 64 and then 32 bits, the last step a Barrett reduction. Takes and gives the CRC
// register without the final inversion; length at least 64, a multiple of 16.
#define QUOBIN_CLMUL __attribute__((target("pclmul,sse4.1")))

QUOBIN_CLMUL inline __m128i Load128(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x's low half times k's low half plus x's high half times k's high half, plus data.
QUOBIN_CLMUL inline __m128i Fold(__m128i x, __m128i k, __m128i data) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), data);
}

QUOBIN_CLMUL uint32_t FoldCrc(uint32_t crc, const uint8_t* p, size_t length) {
    __m128i x0 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = Load128(p + 16), x2 = Load128(p + 32), x3 = Load128(p + 48);
    p += 64;
    length -= 64;
    const __m128i k12 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    while (length >= 64) {
        x0 = Fold(x0, k12, Load128(p));
        x1 = Fold(x1, k12, Load128(p + 16));
        x2 = Fold(x2, k12, Load128(p + 32));
        x3 = Fold(x3, k12, Load128(p + 48));
        p += 64;
        length -= 64;
    }
    const __m128i k34 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    x0 = Fold(x0, k34, x1);
    x0 = Fold(x0, k34, x2);
    x0 = Fold(x0, k34, x3);
    for (; length >= 16; p += 16, length -= 16)
        x0 = Fold(x0, k34, Load128(p));
    // 128 to 64 bits, then 64 to 32 (each step appends 32 zero bits).
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    x0 = _mm_xor_si128(_mm_srli_si128(x0, 8), _mm_clmulepi64_si128(k34, x0, 0x01));
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
    x0 = _mm_xor_si128(_mm_srli_si128(x0, 4),
                       _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), k5, 0x00));
    // Barrett: the polynomial P' low, mu = x^64 / P high.
    const __m128i poly = _mm_set_epi64x(0x1F7011641, 0x1DB710641);
    __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), poly, 0x10);
    q = _mm_clmulepi64_si128(_mm_and_si128(q, mask32), poly, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x0, q), 1));
}

bool HasClmul() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

#endif

} // namespace

uint32_t ZipCrc32(uint32_t crc, const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    crc = ~crc;
#if defined(__x86_64__)
    if (length >= 64 && HasClmul()) {
        size_t folded = length & ~size_t{15};
        crc = FoldCrc(crc, p, folded);
        p += folded;
        length -= folded;
    }
#endif
    return ~TableCrc(crc, p, length);
}
