#include "image/png_row_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A filtered byte's weight in the choice: its absolute value read as signed.
inline unsigned Weight(uint8_t v) {
    return v < 128 ? v : 256u - v;
}

inline uint8_t Paeth(int a, int b, int c) {
    int pa = std::abs(b - c);
    int pb = std::abs(a - c);
    int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

#ifdef __SSE2__
// Sum of the weights of 16 bytes, in the two 64-bit halves.
inline __m128i Weights(__m128i v) {
    __m128i weight = _mm_min_epu8(v, _mm_sub_epi8(_mm_setzero_si128(), v));
    return _mm_sad_epu8(weight, _mm_setzero_si128());
}

inline __m128i Abs16(__m128i v) {
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// Paeth predictors of eight pixels' bytes, widened to 16 bits.
inline __m128i Paeth16(__m128i a, __m128i b, __m128i c) {
    __m128i pa = Abs16(_mm_sub_epi16(b, c));
    __m128i pb = Abs16(_mm_sub_epi16(a, c));
    __m128i pc = Abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
    __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    __m128i bOrC = _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi16(pb, pc), c),
                                _mm_andnot_si128(_mm_cmpgt_epi16(pb, pc), b));
    return _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
}

inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
#endif

} // namespace

PngRowFilter::PngRowFilter(size_t rowBytes, int bytesPerPixel)
    : m_rowBytes(rowBytes), m_bpp(static_cast<size_t>(bytesPerPixel)),
      m_rows(2 * (kPad + rowBytes)), m_outputStride(rowBytes + 1) {
    m_output.resize(kTypes * m_outputStride);
    for (int type = 0; type < kTypes; type++)
        m_output[type * m_outputStride] = static_cast<uint8_t>(type);
    m_current = m_rows.data();
    m_previous = m_rows.data() + kPad + rowBytes;
}

const uint8_t* PngRowFilter::Filter() {
    uint64_t sums[kTypes] = {};
    size_t done = FilterVector(sums);
    FilterTail(done, sums);
    int best = kNone;
    for (int type = kSub; type < kTypes; type++)
        if (sums[type] < sums[best])
            best = type;
    uint8_t* out = m_output.data() + best * m_outputStride;
    if (best == kNone)
        std::memcpy(out + 1, Row(), m_rowBytes);
    std::swap(m_current, m_previous);
    return out;
}

void PngRowFilter::FilterTail(size_t from, uint64_t sums[kTypes]) {
    const uint8_t* x = m_current + kPad;
    const uint8_t* b = m_previous + kPad;
    // The pad makes the bytes left of the first pixel zero, as the format has them.
    const uint8_t* xLeft = x - m_bpp;
    const uint8_t* bLeft = b - m_bpp;
    uint8_t* out[kTypes];
    for (int type = 0; type < kTypes; type++)
        out[type] = m_output.data() + type * m_outputStride + 1;
    for (size_t i = from; i < m_rowBytes; i++) {
        int a = xLeft[i], up = b[i], c = bLeft[i];
        uint8_t v[kTypes] = {x[i], static_cast<uint8_t>(x[i] - a), static_cast<uint8_t>(x[i] - up),
                             static_cast<uint8_t>(x[i] - ((a + up) >> 1)),
                             static_cast<uint8_t>(x[i] - Paeth(a, up, c))};
        for (int type = 0; type < kTypes; type++) {
            sums[type] += Weight(v[type]);
            if (type != kNone)
                out[type][i] = v[type];
        }
    }
}

size_t PngRowFilter::FilterVector(uint64_t sums[kTypes]) {
#ifdef __SSE2__
    const uint8_t* x = m_current + kPad;
    const uint8_t* b = m_previous + kPad;
    uint8_t* sub = m_output.data() + kSub * m_outputStride + 1;
    uint8_t* up = m_output.data() + kUp * m_outputStride + 1;
    uint8_t* average = m_output.data() + kAverage * m_outputStride + 1;
    uint8_t* paeth = m_output.data() + kPaeth * m_outputStride + 1;
    __m128i total[kTypes];
    for (auto& t : total)
        t = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    size_t i = 0;
    for (; i + 16 <= m_rowBytes; i += 16) {
        __m128i vx = Load(x + i), va = Load(x + i - m_bpp);
        __m128i vb = Load(b + i), vc = Load(b + i - m_bpp);
        __m128i vSub = _mm_sub_epi8(vx, va);
        __m128i vUp = _mm_sub_epi8(vx, vb);
        // The rounded-up mean less the carry of the odd sums: the floor of (a + b) / 2.
        __m128i mean =
            _mm_sub_epi8(_mm_avg_epu8(va, vb), _mm_and_si128(_mm_xor_si128(va, vb), one));
        __m128i vAverage = _mm_sub_epi8(vx, mean);
        __m128i low = Paeth16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero),
                              _mm_unpacklo_epi8(vc, zero));
        __m128i high = Paeth16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero),
                               _mm_unpackhi_epi8(vc, zero));
        __m128i vPaeth = _mm_sub_epi8(vx, _mm_packus_epi16(low, high));
        Store(sub + i, vSub);
        Store(up + i, vUp);
        Store(average + i, vAverage);
        Store(paeth + i, vPaeth);
        total[kNone] = _mm_add_epi64(total[kNone], Weights(vx));
        total[kSub] = _mm_add_epi64(total[kSub], Weights(vSub));
        total[kUp] = _mm_add_epi64(total[kUp], Weights(vUp));
        total[kAverage] = _mm_add_epi64(total[kAverage], Weights(vAverage));
        total[kPaeth] = _mm_add_epi64(total[kPaeth], Weights(vPaeth));
    }
    for (int type = 0; type < kTypes; type++) {
        uint64_t halves[2];
        Store(reinterpret_cast<uint8_t*>(halves), total[type]);
        sums[type] += halves[0] + halves[1];
    }
    return i;
#else
    (void)sums;
    return 0;
#endif
}
