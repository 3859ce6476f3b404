// The block coder: from the symbols the match finder gathered to the bits of one deflate block.
//
// A block is written in one of three forms (RFC 1951 3.2.3-3.2.7): stored (the raw bytes after a
// 4-byte length header), with the fixed Huffman codes the format defines, or with dynamic codes
// made for this block and sent in front of it. Which is cheapest is known only at the block's end,
// so the symbols wait in two buffers (a literal or a match's length, and a distance, 0 for a
// literal) while their frequencies are counted; Flush then builds the codes, prices all three
// forms in bits and writes the cheapest. A block ends when a buffer is full, or earlier when
// matches are scarce and the symbols so far would code to less than half their input (`Full` in
// the header), so that one kind of data does not spoil the codes of the next.
//
// Building a code, for each of the three alphabets (literal/length 0-285, distance 0-29, and the
// 19 code-length symbols that describe the other two codes):
//   1. Huffman's construction over a binary heap ordered by frequency, ties broken towards the
//      shallower subtree (`Smaller`), which keeps codes short: the two rarest nodes are joined
//      under a new inner node until one root is left. The heap's array doubles as the list of
//      nodes in the order they were taken out, which is what step 2 walks.
//   2. Lengths from depths (`GenBitLen`): each node's length is its parent's plus one, walking
//      from the root. Deflate allows at most 15 bits (7 for the code-length code), and a very
//      skewed distribution can make deeper codes. Those leaves are cut to the maximum, which
//      over-fills the last level; the excess is repaid by the standard trick: take a leaf from the
//      deepest level that is not full, give it a child level (one leaf one deeper becomes two),
//      which frees room at the maximum, until the counts per length again describe a complete
//      code (Kraft's sum exactly 1). Lengths are then dealt out again, longest first, to the
//      symbols in their old order, so the rarest symbols keep the longest codes.
//   3. Canonical codes from the lengths (`GenCodes`, RFC 1951 3.2.2): within a length, codes are
//      consecutive in symbol order, and the receiver rebuilds them from the lengths alone. Output
//      is least significant bit first while Huffman codes are defined most significant bit
//      first, so each code is stored bit-reversed.
// A dynamic block's header sends the code-length code's lengths (in the fixed order `kBlOrder`,
// trailing zeros left out), then the two codes' lengths run-length coded (`RunLengths`: symbol 16
// repeats the previous length 3-6 times, 17 and 18 give runs of zeros of 3-10 and 11-138).
//
// This follows zlib's trees exactly (the same heap, tie-break, overflow repair and thresholds), so
// a block comes out byte for byte as zlib's at the same level; the tests compare against it.
#include "zip/deflate_block.h"

#include <algorithm>

namespace zipdeflate {

namespace {

constexpr int kMaxBlBits = 7;
constexpr int kEndBlock = 256;
constexpr int kRep3To6 = 16;
constexpr int kRepZ3To10 = 17;
constexpr int kRepZ11To138 = 18;

constexpr uint8_t kExtraLBits[kLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kExtraBlBits[kBlCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 2, 3, 7};
constexpr uint8_t kBlOrder[kBlCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

unsigned ReverseBits(unsigned code, int len) {
    unsigned res = 0;
    do {
        res |= code & 1;
        code >>= 1;
        res <<= 1;
    } while (--len > 0);
    return res >> 1;
}

// Canonical codes from code lengths (RFC 1951 3.2.2), bit-reversed for LSB-first output. The
// first code of each length follows from how many codes are shorter; false when the counts do
// not make a complete code (a bug in the length limiting, never input).
bool GenCodes(uint16_t* codes, const uint16_t* lens, int maxCode, const uint16_t* blCount) {
    uint16_t nextCode[kMaxBits + 1];
    unsigned code = 0;
    for (int bits = 1; bits <= kMaxBits; bits++) {
        code = (code + blCount[bits - 1]) << 1;
        nextCode[bits] = static_cast<uint16_t>(code);
    }
    if (code + blCount[kMaxBits] - 1 != (1u << kMaxBits) - 1)
        return false;
    for (int n = 0; n <= maxCode; n++) {
        int len = lens[n];
        if (len != 0)
            codes[n] = static_cast<uint16_t>(ReverseBits(nextCode[len]++, len));
    }
    return true;
}

} // namespace

CodeTables::CodeTables() {
    int length = 0, code = 0;
    for (code = 0; code < kLengthCodes - 1; code++) {
        baseLength[code] = length;
        for (int n = 0; n < (1 << kExtraLBits[code]); n++)
            lengthCode[length++] = static_cast<uint8_t>(code);
    }
    if (length != 256)
        error = "ct_init: length != 256";
    // Length 258 has a code of its own; it overwrites the last entry of code 27.
    lengthCode[length - 1] = static_cast<uint8_t>(code);
    baseLength[kLengthCodes - 1] = 255;
    int dist = 0;
    for (code = 0; code < 16; code++) {
        baseDist[code] = dist;
        for (int n = 0; n < (1 << kExtraDBits[code]); n++)
            distCode[dist++] = static_cast<uint8_t>(code);
    }
    if (dist != 256)
        error = "ct_init: dist != 256";
    dist >>= 7;
    for (; code < kDCodes; code++) {
        baseDist[code] = dist << 7;
        for (int n = 0; n < (1 << (kExtraDBits[code] - 7)); n++)
            distCode[256 + dist++] = static_cast<uint8_t>(code);
    }
    if (dist != 256)
        error = "ct_init: 256+dist != 512";
    uint16_t blCount[kMaxBits + 1] = {};
    int n = 0;
    while (n <= 143)
        staticLLen[n++] = 8, blCount[8]++;
    while (n <= 255)
        staticLLen[n++] = 9, blCount[9]++;
    while (n <= 279)
        staticLLen[n++] = 7, blCount[7]++;
    while (n <= 287)
        staticLLen[n++] = 8, blCount[8]++;
    GenCodes(staticLCode, staticLLen, kLCodes + 1, blCount);
    for (n = 0; n < kDCodes; n++) {
        staticDLen[n] = 5;
        staticDCode[n] = static_cast<uint16_t>(ReverseBits(n, 5));
    }
}

const CodeTables& Tables() {
    static const CodeTables tables;
    return tables;
}

BlockCoder::BlockCoder(BitWriter& bits)
    : m_bits(bits), m_lDesc{&m_ltree, m_t.staticLLen, kExtraLBits, kLiterals + 1, kLCodes, kMaxBits,
                            0},
      m_dDesc{&m_dtree, m_t.staticDLen, kExtraDBits, 0, kDCodes, kMaxBits, 0},
      m_blDesc{&m_bltree, nullptr, kExtraBlBits, 0, kBlCodes, kMaxBlBits, 0} {}

void BlockCoder::Init() {
    for (int n = 0; n < kLCodes; n++)
        m_ltree.freq[n] = 0;
    for (int n = 0; n < kDCodes; n++)
        m_dtree.freq[n] = 0;
    for (int n = 0; n < kBlCodes; n++)
        m_bltree.freq[n] = 0;
    m_ltree.freq[kEndBlock] = 1;
    m_optLen = m_staticLen = 0;
    m_lastLit = m_lastDist = 0;
}

// Heap order: the rarer node first, and of two as rare the one with the shallower subtree.
bool BlockCoder::Smaller(const Tree& tr, int n, int m) const {
    return tr.freq[n] < tr.freq[m] || (tr.freq[n] == tr.freq[m] && m_depth[n] <= m_depth[m]);
}

// Restores the heap (a 1-based binary heap in m_heap[1..m_heapLen]) below position k.
void BlockCoder::DownHeap(const Tree& tr, int k) {
    int v = m_heap[k];
    int j = k << 1;
    while (j <= m_heapLen) {
        if (j < m_heapLen && Smaller(tr, m_heap[j + 1], m_heap[j]))
            j++;
        if (Smaller(tr, v, m_heap[j]))
            break;
        m_heap[k] = m_heap[j];
        k = j;
        j <<= 1;
    }
    m_heap[k] = v;
}

// Code lengths from the tree shape, limited to the descriptor's maximum by moving leaves
// down the overflowing levels; also adds the block's cost to m_optLen and m_staticLen.
// m_heap[m_heapMax..kHeapSize-1] holds the nodes from the root down (BuildTree put them there as
// it took them out of the heap), so each node's parent already has its length when it is reached.
void BlockCoder::GenBitLen(TreeDesc& desc) {
    Tree& tr = *desc.tree;
    for (int bits = 0; bits <= kMaxBits; bits++)
        m_blCount[bits] = 0;
    tr.len[m_heap[m_heapMax]] = 0; // the root
    int overflow = 0; // leaves cut to the maximum length
    int h;
    for (h = m_heapMax + 1; h < kHeapSize; h++) {
        int n = m_heap[h];
        int bits = tr.len[tr.dad[n]] + 1;
        if (bits > desc.maxLength)
            bits = desc.maxLength, overflow++;
        tr.len[n] = static_cast<uint16_t>(bits);
        if (n > desc.maxCode)
            continue; // an inner node
        m_blCount[bits]++;
        int xbits = n >= desc.extraBase ? desc.extraBits[n - desc.extraBase] : 0;
        uint64_t f = tr.freq[n];
        m_optLen += f * (bits + xbits);
        if (desc.staticLen)
            m_staticLen += f * (desc.staticLen[n] + xbits);
    }
    if (overflow == 0)
        return;
    // Each cut leaf over-fills the deepest level by half a slot of the level above. Split a leaf
    // of the deepest non-full level into two one level deeper: that frees one slot at the
    // maximum for two overflowing leaves, so each round repays two.
    do {
        int bits = desc.maxLength - 1;
        while (m_blCount[bits] == 0)
            bits--;
        m_blCount[bits]--;
        m_blCount[bits + 1] += 2;
        m_blCount[desc.maxLength]--;
        overflow -= 2;
    } while (overflow > 0);
    // Deal the repaired counts out again: the deepest lengths to the nodes taken out first (the
    // rarest), walking the heap's list from its end; only leaves count.
    h = kHeapSize;
    for (int bits = desc.maxLength; bits != 0; bits--) {
        int n = m_blCount[bits];
        while (n != 0) {
            int m = m_heap[--h];
            if (m > desc.maxCode)
                continue;
            if (tr.len[m] != bits) {
                m_optLen += (static_cast<int64_t>(bits) - tr.len[m]) * tr.freq[m];
                tr.len[m] = static_cast<uint16_t>(bits);
            }
            n--;
        }
    }
}

// Huffman's construction for one alphabet, then its lengths and codes. Symbols of frequency 0 get
// no code (length 0), and desc.maxCode becomes the largest symbol that has one.
void BlockCoder::BuildTree(TreeDesc& desc) {
    Tree& tr = *desc.tree;
    int maxCode = -1;
    m_heapLen = 0;
    m_heapMax = kHeapSize;
    for (int n = 0; n < desc.elems; n++) {
        if (tr.freq[n] != 0) {
            m_heap[++m_heapLen] = maxCode = n;
            m_depth[n] = 0;
        } else {
            tr.len[n] = 0;
        }
    }
    // A valid code needs two codes at least; give unused ones a frequency of 1.
    while (m_heapLen < 2) {
        int node = m_heap[++m_heapLen] = maxCode < 2 ? ++maxCode : 0;
        tr.freq[node] = 1;
        m_depth[node] = 0;
        m_optLen--;
        if (desc.staticLen)
            m_staticLen -= desc.staticLen[node];
    }
    desc.maxCode = maxCode;
    for (int n = m_heapLen / 2; n >= 1; n--)
        DownHeap(tr, n);
    // Join the two rarest nodes under a new inner node (numbered from desc.elems) until one is
    // left; both go to the top end of m_heap, which GenBitLen walks from the root down.
    int node = desc.elems;
    do {
        int n = m_heap[1];
        m_heap[1] = m_heap[m_heapLen--];
        DownHeap(tr, 1);
        int m = m_heap[1];
        m_heap[--m_heapMax] = n;
        m_heap[--m_heapMax] = m;
        tr.freq[node] = tr.freq[n] + tr.freq[m];
        m_depth[node] = static_cast<uint8_t>(std::max(m_depth[n], m_depth[m]) + 1);
        tr.dad[n] = tr.dad[m] = static_cast<uint16_t>(node);
        m_heap[1] = node++;
        DownHeap(tr, 1);
    } while (m_heapLen >= 2);
    m_heap[--m_heapMax] = m_heap[1];
    GenBitLen(desc);
    if (!GenCodes(tr.code, tr.len, maxCode, m_blCount))
        m_error = "inconsistent bit counts";
}

// Walks the run-length coding of a tree's code lengths; `emit` gets (symbol, repeat count). A
// run of a non-zero length sends the length once and then 16 for 3-6 repeats; runs of zeros use
// 17 (3-10) or 18 (11-138); shorter runs go out one length at a time. The same walk counts the
// symbols (to build the code-length code) and sends them, so both always agree.
template <typename Emit> void BlockCoder::RunLengths(const Tree& tr, int maxCode, Emit emit) {
    int prevlen = -1;
    int nextlen = tr.len[0];
    int count = 0;
    int maxCount = 7, minCount = 4;
    if (nextlen == 0)
        maxCount = 138, minCount = 3;
    for (int n = 0; n <= maxCode; n++) {
        int curlen = nextlen;
        nextlen = n + 1 <= maxCode ? tr.len[n + 1] : -1;
        if (++count < maxCount && curlen == nextlen)
            continue;
        if (count < minCount) {
            for (int i = 0; i < count; i++)
                emit(curlen, 0);
        } else if (curlen != 0) {
            if (curlen != prevlen) {
                emit(curlen, 0);
                count--;
            }
            emit(kRep3To6, count);
        } else if (count <= 10) {
            emit(kRepZ3To10, count);
        } else {
            emit(kRepZ11To138, count);
        }
        count = 0;
        prevlen = curlen;
        if (nextlen == 0)
            maxCount = 138, minCount = 3;
        else if (curlen == nextlen)
            maxCount = 6, minCount = 3;
        else
            maxCount = 7, minCount = 4;
    }
}

// Builds the code-length code and returns the index in kBlOrder of its last length to send (at
// least 3: the header always carries four); adds the header's cost to m_optLen.
int BlockCoder::BuildBlTree() {
    auto count = [this](int sym, int) { m_bltree.freq[sym]++; };
    RunLengths(m_ltree, m_lDesc.maxCode, count);
    RunLengths(m_dtree, m_dDesc.maxCode, count);
    BuildTree(m_blDesc);
    int maxIndex;
    for (maxIndex = kBlCodes - 1; maxIndex >= 3; maxIndex--) {
        if (m_bltree.len[kBlOrder[maxIndex]] != 0)
            break;
    }
    m_optLen += 3 * (maxIndex + 1) + 5 + 5 + 4;
    return maxIndex;
}

void BlockCoder::SendTree(const Tree& tr, int maxCode) {
    RunLengths(tr, maxCode, [this](int sym, int count) {
        m_bits.SendBits(m_bltree.code[sym], m_bltree.len[sym]);
        if (sym == kRep3To6)
            m_bits.SendBits(count - 3, 2);
        else if (sym == kRepZ3To10)
            m_bits.SendBits(count - 3, 3);
        else if (sym == kRepZ11To138)
            m_bits.SendBits(count - 11, 7);
    });
}

void BlockCoder::SendAllTrees(int lcodes, int dcodes, int blcodes) {
    m_bits.SendBits(lcodes - 257, 5);
    m_bits.SendBits(dcodes - 1, 5);
    m_bits.SendBits(blcodes - 4, 4);
    for (int rank = 0; rank < blcodes; rank++)
        m_bits.SendBits(m_bltree.len[kBlOrder[rank]], 3);
    SendTree(m_ltree, lcodes - 1);
    SendTree(m_dtree, dcodes - 1);
}

void BlockCoder::CompressBlock(const uint16_t* lcode, const uint16_t* llen, const uint16_t* dcode,
                               const uint16_t* dlen) {
    // A symbol takes 56 bits at most (a 15-bit length code, 5 extra bits, a 15-bit distance
    // code and 13 extra bits), so with fewer than 8 pending each fits the 64-bit buffer and
    // one write follows it. Codes without extra bits add 0 bits of value 0.
    m_bits.DrainBits();
    for (unsigned i = 0; i < m_lastLit; i++) {
        const unsigned dist = m_dbuf[i];
        const unsigned lc = m_lbuf[i];
        if (dist == 0) {
            m_bits.AddBits(lcode[lc], llen[lc]);
        } else {
            unsigned code = m_t.lengthCode[lc];
            m_bits.AddBits(lcode[code + kLiterals + 1], llen[code + kLiterals + 1]);
            m_bits.AddBits(lc - m_t.baseLength[code], kExtraLBits[code]);
            code = m_t.DCode(dist - 1);
            m_bits.AddBits(dcode[code], dlen[code]);
            m_bits.AddBits(dist - 1 - m_t.baseDist[code], kExtraDBits[code]);
        }
        m_bits.DrainBits();
    }
    m_bits.SendBits(lcode[kEndBlock], llen[kEndBlock]);
}

void BlockCoder::StoredBlocks(const uint8_t* data, uint64_t length, bool eof) {
    // LEN is 16 bits; a longer run goes out as several stored blocks.
    do {
        unsigned part = static_cast<unsigned>(std::min<uint64_t>(length, 65535));
        length -= part;
        m_bits.SendBits(eof && length == 0 ? 1 : 0, 3);
        m_bits.WindUp();
        m_bits.PutByte(static_cast<uint8_t>(part));
        m_bits.PutByte(static_cast<uint8_t>(part >> 8));
        m_bits.PutByte(static_cast<uint8_t>(~part));
        m_bits.PutByte(static_cast<uint8_t>(~part >> 8));
        m_bits.PassThrough(data, part);
        data += part;
    } while (length != 0);
}

// The costs compared are in bits: m_optLen for the dynamic form (codes, extra bits and the trees'
// header), m_staticLen for the fixed codes, and the input plus the 4-byte LEN/NLEN header for a
// stored block; each plus the 3-bit block header, rounded to bytes. Equal costs prefer the fixed
// codes over dynamic ones; a stored block wins when it is no larger than the better of the two
// and its bytes are still in the window.
void BlockCoder::Flush(const uint8_t* stored, uint64_t storedLength, bool eof) {
    BuildTree(m_lDesc);
    BuildTree(m_dDesc);
    int maxBlIndex = BuildBlTree();
    uint64_t optBytes = (m_optLen + 3 + 7) >> 3;
    uint64_t staticBytes = (m_staticLen + 3 + 7) >> 3;
    if (staticBytes <= optBytes)
        optBytes = staticBytes;
    if (storedLength + 4 <= optBytes && stored) {
        StoredBlocks(stored, storedLength, eof);
    } else if (staticBytes == optBytes) {
        m_bits.SendBits((1 << 1) + (eof ? 1 : 0), 3);
        CompressBlock(m_t.staticLCode, m_t.staticLLen, m_t.staticDCode, m_t.staticDLen);
    } else {
        m_bits.SendBits((2 << 1) + (eof ? 1 : 0), 3);
        SendAllTrees(m_lDesc.maxCode + 1, m_dDesc.maxCode + 1, maxBlIndex + 1);
        CompressBlock(m_ltree.code, m_ltree.len, m_dtree.code, m_dtree.len);
    }
    Init();
    if (eof)
        m_bits.WindUp();
}

} // namespace zipdeflate
