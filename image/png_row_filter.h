#pragma once

// PNG row filtering as libpng does it by default for 8-bit colour rows: each of the five filter
// types is tried and the one whose bytes, read as signed, have the smallest sum of absolute
// values wins; on a tie the earlier type (None, Sub, Up, Average, Paeth) does. The rows are the
// same bytes libpng writes, found in one vector pass over the row for all types at once.

#include <cstddef>
#include <cstdint>
#include <vector>

class PngRowFilter {
public:
    // bytesPerPixel: 1 to 8; the row before the first one is all zero.
    PngRowFilter(size_t rowBytes, int bytesPerPixel);

    // The raw row to fill before Filter().
    uint8_t* Row() { return m_current + kPad; }
    // Filters Row() against the previous row and makes it the previous one. The result is the
    // filter type's byte followed by the filtered row: RowBytes() + 1 bytes, valid until the
    // next call.
    const uint8_t* Filter();
    size_t RowBytes() const { return m_rowBytes; }

private:
    // Zero bytes before each raw row, so that the left neighbours of the first pixel read as 0.
    static constexpr size_t kPad = 16;
    enum { kNone, kSub, kUp, kAverage, kPaeth, kTypes };

    // Filters bytes [from, rowBytes) one at a time, adding to sums; the vector pass does the rest.
    void FilterTail(size_t from, uint64_t sums[kTypes]);
    size_t FilterVector(uint64_t sums[kTypes]);

    size_t m_rowBytes;
    size_t m_bpp;
    std::vector<uint8_t> m_rows;   // two raw rows, each after kPad zero bytes
    std::vector<uint8_t> m_output; // one filtered row per type, each after its type byte
    size_t m_outputStride;
    uint8_t* m_current;
    uint8_t* m_previous;
};
