#pragma once

// The encoder's blocks: the symbols of the block being gathered (literals, and matches as length
// and distance), when a block ends, and how it goes out. Per block the Huffman trees are built
// from the symbols' frequencies as zlib builds them, the cost of a dynamic block (trees included)
// is set against that of the fixed codes and of storing the bytes, and the cheapest is written.

#include <cstdint>
#include <vector>

#include "zip/deflate_bits.h"
#include "zip/deflate_format.h"

namespace zipdeflate {

constexpr int kMaxBits = 15;
constexpr int kLCodes = kLiterals + 1 + kLengthCodes;
constexpr int kDCodes = 30;
constexpr int kBlCodes = 19;
constexpr int kHeapSize = 2 * kLCodes + 1;

inline constexpr uint8_t kExtraDBits[kDCodes] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                 4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Tables shared by every encoder, built once.
struct CodeTables {
    uint8_t lengthCode[256];
    uint8_t distCode[512];
    int baseLength[kLengthCodes];
    int baseDist[kDCodes];
    uint16_t staticLCode[kLCodes + 2], staticLLen[kLCodes + 2];
    uint16_t staticDCode[kDCodes], staticDLen[kDCodes];
    const char* error = "";

    CodeTables();

    // The distance code of a distance less one.
    unsigned DCode(unsigned dist) const {
        return dist < 256 ? distCode[dist] : distCode[256 + (dist >> 7)];
    }
};

const CodeTables& Tables();

struct Tree {
    uint32_t freq[kHeapSize];
    uint16_t len[kHeapSize];
    uint16_t code[kHeapSize];
    uint16_t dad[kHeapSize];
};

struct TreeDesc {
    Tree* tree;
    const uint16_t* staticLen; // null for the code-length tree
    const uint8_t* extraBits;
    int extraBase;
    int elems;
    int maxLength;
    int maxCode;
};

class BlockCoder {
public:
    explicit BlockCoder(BitWriter& bits);
    BlockCoder(const BlockCoder&) = delete;
    BlockCoder& operator=(const BlockCoder&) = delete;

    // Starts a block: no symbols, no frequencies.
    void Init();

    // The symbol buffers, which the lazy loop fills itself: a literal has distance 0, a match its
    // length - 3 and its distance. count() symbols are in them.
    uint8_t* lengths() { return m_lbuf.data(); }
    uint16_t* distances() { return m_dbuf.data(); }
    uint32_t* literalFreq() { return m_ltree.freq; }
    unsigned count() const { return m_lastLit; }
    void setCount(unsigned count) { m_lastLit = count; }

    // Counts a match the lazy loop has put into the buffers (length - 3, distance).
    void CountMatch(unsigned lc, unsigned dist) {
        m_ltree.freq[m_t.lengthCode[lc] + kLiterals + 1]++;
        m_dtree.freq[m_t.DCode(dist - 1)]++;
        m_lastDist++;
    }

    // Whether the block ends after `lit` symbols standing for inLength() bytes of input: at every
    // 4096th symbol when matches are scarce and the symbols would code to less than half the
    // input, or when a buffer is full. The input's length is asked for only then.
    template <typename InLength> bool Full(unsigned lit, InLength inLength) const {
        if ((lit & 0xfff) == 0) {
            uint64_t outLength = static_cast<uint64_t>(lit) * 8;
            for (int d = 0; d < kDCodes; d++)
                outLength += static_cast<uint64_t>(m_dtree.freq[d]) * (5 + kExtraDBits[d]);
            outLength >>= 3;
            if (m_lastDist < lit / 2 && outLength < static_cast<uint64_t>(inLength()) / 2)
                return true;
        }
        return lit == kLitBufSize - 1 || m_lastDist == kDistBufSize;
    }

    // Adds a literal; true when the block ends with it.
    bool TallyLiteral(uint8_t c, uint64_t inLength) {
        m_dbuf[m_lastLit] = 0;
        m_lbuf[m_lastLit++] = c;
        m_ltree.freq[c]++;
        return Full(m_lastLit, [inLength] { return inLength; });
    }

    // Writes the block in the cheapest of its three forms and starts the next. `stored` is the
    // block's input, `storedLength` bytes, or null when it has left the window (then the block
    // cannot be stored); `eof` marks the last block and pads the output to a byte.
    void Flush(const uint8_t* stored, uint64_t storedLength, bool eof);

    // Empty unless a consistency check failed.
    const char* error() const { return m_error; }
    void clearError() { m_error = m_t.error; }

private:
    bool Smaller(const Tree& tr, int n, int m) const;
    void DownHeap(const Tree& tr, int k);
    void GenBitLen(TreeDesc& desc);
    void BuildTree(TreeDesc& desc);
    template <typename Emit> void RunLengths(const Tree& tr, int maxCode, Emit emit);
    int BuildBlTree();
    void SendTree(const Tree& tr, int maxCode);
    void SendAllTrees(int lcodes, int dcodes, int blcodes);
    void CompressBlock(const uint16_t* lcode, const uint16_t* llen, const uint16_t* dcode,
                       const uint16_t* dlen);
    void StoredBlocks(const uint8_t* data, uint64_t length, bool eof);

    BitWriter& m_bits;
    const CodeTables& m_t = Tables();
    const char* m_error = "";

    std::vector<uint8_t> m_lbuf = std::vector<uint8_t>(kLitBufSize);
    std::vector<uint16_t> m_dbuf = std::vector<uint16_t>(kLitBufSize);
    unsigned m_lastLit = 0;
    unsigned m_lastDist = 0;

    Tree m_ltree{}, m_dtree{}, m_bltree{};
    TreeDesc m_lDesc;
    TreeDesc m_dDesc;
    TreeDesc m_blDesc;
    int m_heap[kHeapSize];
    int m_heapLen = 0;
    int m_heapMax = 0;
    uint8_t m_depth[kHeapSize];
    uint16_t m_blCount[kMaxBits + 1];
    uint64_t m_optLen = 0;
    uint64_t m_staticLen = 0;
};

} // namespace zipdeflate
