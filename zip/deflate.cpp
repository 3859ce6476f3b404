#include "zip/deflate.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Window and match finder.
constexpr unsigned kWSize = 32768;
constexpr unsigned kWMask = kWSize - 1;
constexpr unsigned kHashSize = 32768;
constexpr unsigned kHashMask = kHashSize - 1;
constexpr unsigned kHashShift = 5;
constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 258;
constexpr unsigned kMinLookahead = kMaxMatch + kMinMatch + 1;
constexpr unsigned kMaxDist = kWSize - kMinLookahead;
constexpr unsigned kTooFar = 4096;
constexpr unsigned kWindowPad = 512; // the 8-byte compare may read past the look-ahead

// Level 8.
constexpr unsigned kGoodLength = 32;
constexpr unsigned kMaxLazy = 128;
constexpr unsigned kNiceLength = 258;
constexpr unsigned kMaxChain = 1024;

// Longer chains for the match finder: positions whose first 8 bytes hash alike. More of them (16
// bytes, say) cost more to fill in for every position than they save the walks.
constexpr unsigned kLevelLength[] = {8};
constexpr int kLevels = sizeof kLevelLength / sizeof *kLevelLength;
static_assert(kLevelLength[0] >= 8, "the longer chains are told apart by 8 equal bytes");
constexpr unsigned kLevelHashBits = 15;
constexpr unsigned kLevelHashSize = 1u << kLevelHashBits;
constexpr unsigned kShortChain = 4; // candidates walked before the longer chains are worth it
// Candidates walked before a walk is long enough to be worth filling in prev4 for: incompressible
// input almost never gets there.
constexpr unsigned kLongChain = 8;

// Block buffers.
constexpr unsigned kLitBufSize = 32768;
constexpr unsigned kDistBufSize = 32768;

// Codes.
constexpr int kMaxBits = 15;
constexpr int kMaxBlBits = 7;
constexpr int kLengthCodes = 29;
constexpr int kLiterals = 256;
constexpr int kEndBlock = 256;
constexpr int kLCodes = kLiterals + 1 + kLengthCodes;
constexpr int kDCodes = 30;
constexpr int kBlCodes = 19;
constexpr int kHeapSize = 2 * kLCodes + 1;
constexpr int kRep3To6 = 16;
constexpr int kRepZ3To10 = 17;
constexpr int kRepZ11To138 = 18;

constexpr uint8_t kExtraLBits[kLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kExtraDBits[kDCodes] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                          6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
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

// Canonical codes from code lengths (RFC 1951 3.2.2), bit-reversed for LSB-first output.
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

// Tables shared by every encoder, built once.
struct ZipDeflateTables {
    uint8_t lengthCode[256];
    uint8_t distCode[512];
    int baseLength[kLengthCodes];
    int baseDist[kDCodes];
    uint16_t staticLCode[kLCodes + 2], staticLLen[kLCodes + 2];
    uint16_t staticDCode[kDCodes], staticDLen[kDCodes];
    const char* error = "";

    ZipDeflateTables() {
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

    unsigned DCode(unsigned dist) const {
        return dist < 256 ? distCode[dist] : distCode[256 + (dist >> 7)];
    }
};

namespace {

const ZipDeflateTables& Tables() {
    static const ZipDeflateTables tables;
    return tables;
}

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

inline uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

} // namespace

struct ZipDeflateState::Impl {
    const ZipDeflateTables& t = Tables();

    // Callbacks and output.
    ReadFn read = nullptr;
    FlushFn flush = nullptr;
    void* context = nullptr;
    uint8_t* out = nullptr;
    size_t outSize = 0;
    size_t outPos = 0;
    uint64_t written = 0;
    uint64_t bitBuf = 0;
    int bitCount = 0;
    bool flushFailed = false;
    bool readFailed = false;
    const char* error = "";

    // Window and match finder.
    std::vector<uint8_t> window = std::vector<uint8_t>(2 * kWSize + kWindowPad);
    // Per hash: the newest position, the one before it, and how many positions have entered
    // the chain (which wraps). Keeping the second newest here gives prev2 its value without a
    // dependent load of prev.
    struct Head {
        uint16_t newest;
        uint16_t second;
        uint16_t count;
        uint16_t spare; // 8 bytes, so the slide works on two heads at a time
    };
    std::vector<Head> head = std::vector<Head>(kHashSize);
    std::vector<uint16_t> prev = std::vector<uint16_t>(kWSize);
    // The link after the next one (prev of prev): the walk loads it alongside the next, so
    // following the chain waits for memory once per two candidates.
    std::vector<uint16_t> prev2 = std::vector<uint16_t>(kWSize);
    // The link four candidates on, so the walk of a long chain follows four chains of every
    // fourth candidate at once. Filled in from prev2 only when such a walk comes, for the
    // positions before prev4Next, so input without long chains never pays for it.
    std::vector<uint16_t> prev4 = std::vector<uint16_t>(kWSize);
    unsigned prev4Next = 0;
    unsigned insH = 0;
    unsigned strstart = 0;
    long blockStart = 0;
    unsigned matchStart = 0;
    unsigned lookahead = 0;
    bool eofile = false;
    unsigned prevLength = 0;
    unsigned niceMatch = kNiceLength;
    // Each position's rank in its 3-byte chain (positions entered into that chain before it),
    // so the longer chains can tell how far down the 3-byte chain a candidate lies.
    std::vector<uint16_t> rank = std::vector<uint16_t>(kWSize);
    // Per hash the four newest positions, newest in the low 16 bits, so a position's links one,
    // two and four candidates on come from its head without following any chain. Window
    // positions like the 3-byte chain's, slid with it, so all of it stays in the cache.
    std::vector<uint64_t> levelHead = std::vector<uint64_t>(kLevels * kLevelHashSize);
    std::vector<uint16_t> levelPrev = std::vector<uint16_t>(kLevels * kWSize);
    std::vector<uint16_t> levelPrev2 = std::vector<uint16_t>(kLevels * kWSize); // as prev2
    std::vector<uint16_t> levelPrev4 = std::vector<uint16_t>(kLevels * kWSize); // as prev4
    unsigned levelNext = 0; // the next window position to enter the longer chains
    // Set when a slide found the longer chains holding no position of the new window: instead
    // of sliding them, their heads are cleared once they are asked about again. Input that
    // never reaches them (incompressible data) so never pays for their slide.
    bool levelsStale = false;

    // Block symbols: a literal has distance 0, a match its length - 3 and distance.
    std::vector<uint8_t> lbuf = std::vector<uint8_t>(kLitBufSize);
    std::vector<uint16_t> dbuf = std::vector<uint16_t>(kLitBufSize);
    unsigned lastLit = 0;
    unsigned lastDist = 0;

    // Trees.
    Tree ltree{}, dtree{}, bltree{};
    TreeDesc lDesc{&ltree, t.staticLLen, kExtraLBits, kLiterals + 1, kLCodes, kMaxBits, 0};
    TreeDesc dDesc{&dtree, t.staticDLen, kExtraDBits, 0, kDCodes, kMaxBits, 0};
    TreeDesc blDesc{&bltree, nullptr, kExtraBlBits, 0, kBlCodes, kMaxBlBits, 0};
    int heap[kHeapSize];
    int heapLen = 0;
    int heapMax = 0;
    uint8_t depth[kHeapSize];
    uint16_t blCount[kMaxBits + 1];
    uint64_t optLen = 0;
    uint64_t staticLen = 0;

    // --- bit output ---

    void FlushOut() {
        if (outPos == 0)
            return;
        if (!flushFailed && !flush(context, out, outPos))
            flushFailed = true;
        written += outPos;
        outPos = 0;
    }

    void PutByte(uint8_t b) {
        if (outPos == outSize)
            FlushOut();
        out[outPos++] = b;
    }

    void SendBits(unsigned value, int length) {
        bitBuf |= static_cast<uint64_t>(value) << bitCount;
        bitCount += length;
        if (bitCount >= 32) {
            if (outPos + 4 > outSize)
                FlushOut();
            uint32_t word = static_cast<uint32_t>(bitBuf);
            uint8_t* p = out + outPos;
            p[0] = static_cast<uint8_t>(word);
            p[1] = static_cast<uint8_t>(word >> 8);
            p[2] = static_cast<uint8_t>(word >> 16);
            p[3] = static_cast<uint8_t>(word >> 24);
            outPos += 4;
            bitBuf >>= 32;
            bitCount -= 32;
        }
    }

    // Adds bits to the buffer without writing any out: the caller keeps the count under 64.
    void AddBits(uint64_t value, int length) {
        bitBuf |= value << bitCount;
        bitCount += length;
    }

    // Writes out the buffer's whole bytes with one 8-byte store, leaving fewer than 8 bits.
    void DrainBits() {
        if (outPos + 8 > outSize)
            FlushOut();
        uint64_t bytes = bitBuf;
        if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
            bytes = __builtin_bswap64(bytes);
        std::memcpy(out + outPos, &bytes, 8);
        const int whole = bitCount >> 3;
        outPos += whole;
        bitBuf >>= 8 * whole; // whole is 7 at most
        bitCount &= 7;
    }

    void WindUp() {
        while (bitCount > 0) {
            PutByte(static_cast<uint8_t>(bitBuf));
            bitBuf >>= 8;
            bitCount -= 8;
        }
        bitBuf = 0;
        bitCount = 0;
    }

    // --- trees ---

    void InitBlock() {
        for (int n = 0; n < kLCodes; n++)
            ltree.freq[n] = 0;
        for (int n = 0; n < kDCodes; n++)
            dtree.freq[n] = 0;
        for (int n = 0; n < kBlCodes; n++)
            bltree.freq[n] = 0;
        ltree.freq[kEndBlock] = 1;
        optLen = staticLen = 0;
        lastLit = lastDist = 0;
    }

    bool Smaller(const Tree& tr, int n, int m) const {
        return tr.freq[n] < tr.freq[m] || (tr.freq[n] == tr.freq[m] && depth[n] <= depth[m]);
    }

    void DownHeap(const Tree& tr, int k) {
        int v = heap[k];
        int j = k << 1;
        while (j <= heapLen) {
            if (j < heapLen && Smaller(tr, heap[j + 1], heap[j]))
                j++;
            if (Smaller(tr, v, heap[j]))
                break;
            heap[k] = heap[j];
            k = j;
            j <<= 1;
        }
        heap[k] = v;
    }

    // Code lengths from the tree shape, limited to the descriptor's maximum by moving leaves
    // down the overflowing levels; also adds the block's cost to optLen and staticLen.
    void GenBitLen(TreeDesc& desc) {
        Tree& tr = *desc.tree;
        for (int bits = 0; bits <= kMaxBits; bits++)
            blCount[bits] = 0;
        tr.len[heap[heapMax]] = 0;
        int overflow = 0;
        int h;
        for (h = heapMax + 1; h < kHeapSize; h++) {
            int n = heap[h];
            int bits = tr.len[tr.dad[n]] + 1;
            if (bits > desc.maxLength)
                bits = desc.maxLength, overflow++;
            tr.len[n] = static_cast<uint16_t>(bits);
            if (n > desc.maxCode)
                continue; // an inner node
            blCount[bits]++;
            int xbits = n >= desc.extraBase ? desc.extraBits[n - desc.extraBase] : 0;
            uint64_t f = tr.freq[n];
            optLen += f * (bits + xbits);
            if (desc.staticLen)
                staticLen += f * (desc.staticLen[n] + xbits);
        }
        if (overflow == 0)
            return;
        do {
            int bits = desc.maxLength - 1;
            while (blCount[bits] == 0)
                bits--;
            blCount[bits]--;
            blCount[bits + 1] += 2;
            blCount[desc.maxLength]--;
            overflow -= 2;
        } while (overflow > 0);
        h = kHeapSize;
        for (int bits = desc.maxLength; bits != 0; bits--) {
            int n = blCount[bits];
            while (n != 0) {
                int m = heap[--h];
                if (m > desc.maxCode)
                    continue;
                if (tr.len[m] != bits) {
                    optLen += (static_cast<int64_t>(bits) - tr.len[m]) * tr.freq[m];
                    tr.len[m] = static_cast<uint16_t>(bits);
                }
                n--;
            }
        }
    }

    void BuildTree(TreeDesc& desc) {
        Tree& tr = *desc.tree;
        int maxCode = -1;
        heapLen = 0;
        heapMax = kHeapSize;
        for (int n = 0; n < desc.elems; n++) {
            if (tr.freq[n] != 0) {
                heap[++heapLen] = maxCode = n;
                depth[n] = 0;
            } else {
                tr.len[n] = 0;
            }
        }
        // A valid code needs two codes at least; give unused ones a frequency of 1.
        while (heapLen < 2) {
            int node = heap[++heapLen] = maxCode < 2 ? ++maxCode : 0;
            tr.freq[node] = 1;
            depth[node] = 0;
            optLen--;
            if (desc.staticLen)
                staticLen -= desc.staticLen[node];
        }
        desc.maxCode = maxCode;
        for (int n = heapLen / 2; n >= 1; n--)
            DownHeap(tr, n);
        int node = desc.elems;
        do {
            int n = heap[1];
            heap[1] = heap[heapLen--];
            DownHeap(tr, 1);
            int m = heap[1];
            heap[--heapMax] = n;
            heap[--heapMax] = m;
            tr.freq[node] = tr.freq[n] + tr.freq[m];
            depth[node] = static_cast<uint8_t>(std::max(depth[n], depth[m]) + 1);
            tr.dad[n] = tr.dad[m] = static_cast<uint16_t>(node);
            heap[1] = node++;
            DownHeap(tr, 1);
        } while (heapLen >= 2);
        heap[--heapMax] = heap[1];
        GenBitLen(desc);
        if (!GenCodes(tr.code, tr.len, maxCode, blCount))
            error = "inconsistent bit counts";
    }

    // Walks the run-length coding of a tree's code lengths; `emit` gets (symbol, repeat count).
    template <typename Emit> void RunLengths(const Tree& tr, int maxCode, Emit emit) {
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

    int BuildBlTree() {
        auto count = [this](int sym, int) { bltree.freq[sym]++; };
        RunLengths(ltree, lDesc.maxCode, count);
        RunLengths(dtree, dDesc.maxCode, count);
        BuildTree(blDesc);
        int maxIndex;
        for (maxIndex = kBlCodes - 1; maxIndex >= 3; maxIndex--) {
            if (bltree.len[kBlOrder[maxIndex]] != 0)
                break;
        }
        optLen += 3 * (maxIndex + 1) + 5 + 5 + 4;
        return maxIndex;
    }

    void SendTree(const Tree& tr, int maxCode) {
        RunLengths(tr, maxCode, [this](int sym, int count) {
            SendBits(bltree.code[sym], bltree.len[sym]);
            if (sym == kRep3To6)
                SendBits(count - 3, 2);
            else if (sym == kRepZ3To10)
                SendBits(count - 3, 3);
            else if (sym == kRepZ11To138)
                SendBits(count - 11, 7);
        });
    }

    void SendAllTrees(int lcodes, int dcodes, int blcodes) {
        SendBits(lcodes - 257, 5);
        SendBits(dcodes - 1, 5);
        SendBits(blcodes - 4, 4);
        for (int rank = 0; rank < blcodes; rank++)
            SendBits(bltree.len[kBlOrder[rank]], 3);
        SendTree(ltree, lcodes - 1);
        SendTree(dtree, dcodes - 1);
    }

    void CompressBlock(const uint16_t* lcode, const uint16_t* llen, const uint16_t* dcode,
                       const uint16_t* dlen) {
        // A symbol takes 56 bits at most (a 15-bit length code, 5 extra bits, a 15-bit distance
        // code and 13 extra bits), so with fewer than 8 pending each fits the 64-bit buffer and
        // one write follows it. Codes without extra bits add 0 bits of value 0.
        DrainBits();
        for (unsigned i = 0; i < lastLit; i++) {
            const unsigned dist = dbuf[i];
            const unsigned lc = lbuf[i];
            if (dist == 0) {
                AddBits(lcode[lc], llen[lc]);
            } else {
                unsigned code = t.lengthCode[lc];
                AddBits(lcode[code + kLiterals + 1], llen[code + kLiterals + 1]);
                AddBits(lc - t.baseLength[code], kExtraLBits[code]);
                code = t.DCode(dist - 1);
                AddBits(dcode[code], dlen[code]);
                AddBits(dist - 1 - t.baseDist[code], kExtraDBits[code]);
            }
            DrainBits();
        }
        SendBits(lcode[kEndBlock], llen[kEndBlock]);
    }

    void StoredBlocks(const uint8_t* data, uint64_t length, bool eof) {
        // LEN is 16 bits; a longer run goes out as several stored blocks.
        do {
            unsigned part = static_cast<unsigned>(std::min<uint64_t>(length, 65535));
            length -= part;
            SendBits(eof && length == 0 ? 1 : 0, 3);
            WindUp();
            PutByte(static_cast<uint8_t>(part));
            PutByte(static_cast<uint8_t>(part >> 8));
            PutByte(static_cast<uint8_t>(~part));
            PutByte(static_cast<uint8_t>(~part >> 8));
            FlushOut();
            if (part != 0 && !flushFailed && !flush(context, data, part))
                flushFailed = true;
            written += part;
            data += part;
        } while (length != 0);
    }

    void FlushBlock(bool eof) {
        uint64_t storedLen = strstart - blockStart;
        BuildTree(lDesc);
        BuildTree(dDesc);
        int maxBlIndex = BuildBlTree();
        uint64_t optBytes = (optLen + 3 + 7) >> 3;
        uint64_t staticBytes = (staticLen + 3 + 7) >> 3;
        if (staticBytes <= optBytes)
            optBytes = staticBytes;
        if (storedLen + 4 <= optBytes && blockStart >= 0) {
            StoredBlocks(window.data() + blockStart, storedLen, eof);
        } else if (staticBytes == optBytes) {
            SendBits((1 << 1) + (eof ? 1 : 0), 3);
            CompressBlock(t.staticLCode, t.staticLLen, t.staticDCode, t.staticDLen);
        } else {
            SendBits((2 << 1) + (eof ? 1 : 0), 3);
            SendAllTrees(lDesc.maxCode + 1, dDesc.maxCode + 1, maxBlIndex + 1);
            CompressBlock(ltree.code, ltree.len, dtree.code, dtree.len);
        }
        InitBlock();
        if (eof)
            WindUp();
    }

    // --- tally ---

    // Whether the block ends after `lit` symbols with the input at `pos`.
    bool BlockFull(unsigned lit, unsigned pos) const {
        if ((lit & 0xfff) == 0) {
            uint64_t outLength = static_cast<uint64_t>(lit) * 8;
            uint64_t inLength = pos - blockStart;
            for (int d = 0; d < kDCodes; d++)
                outLength += static_cast<uint64_t>(dtree.freq[d]) * (5 + kExtraDBits[d]);
            outLength >>= 3;
            if (lastDist < lit / 2 && outLength < inLength / 2)
                return true;
        }
        return lit == kLitBufSize - 1 || lastDist == kDistBufSize;
    }

    bool TallyLiteral(uint8_t c) {
        dbuf[lastLit] = 0;
        lbuf[lastLit++] = c;
        ltree.freq[c]++;
        return BlockFull(lastLit, strstart);
    }

    // --- match finder ---

    // A hash of the first kLevelLength[level] bytes, 8-byte words at a time.
    __attribute__((always_inline)) static unsigned LevelHash(const uint8_t* p, int level) {
        constexpr uint64_t kMul[] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full,
                                     0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
        const unsigned length = kLevelLength[level];
        uint64_t h = 0;
        unsigned at = 0;
        for (; at + 8 <= length; at += 8)
            h ^= Load64(p + at) * kMul[(at / 8) & 3];
        if (at < length) // the first (length - at) bytes of the next word
            h ^= (Load64(p + at) << (8 * (8 - (length - at)))) * kMul[3] + at;
        return static_cast<unsigned>(h >> (64 - kLevelHashBits));
    }

    // The longest chain whose key a match longer than `best` must share: key length <= best + 1.
    static int LevelFor(unsigned best) {
        int level = 0;
        while (level + 1 < kLevels && kLevelLength[level + 1] <= best + 1)
            level++;
        return level;
    }

    uint16_t* LevelLinks(int level) { return levelPrev.data() + level * kWSize; }
    uint16_t* LevelLinks2(int level) { return levelPrev2.data() + level * kWSize; }
    uint16_t* LevelLinks4(int level) { return levelPrev4.data() + level * kWSize; }

    // Enters the positions before `end` into the longer chains. Lagging behind the 3-byte chain
    // is what makes their keys safe: by now the bytes each key covers are in the window.
    // Positions older than `limit` can no longer be candidates and are skipped.
    void CatchUpLevels(unsigned end, unsigned limit) {
        const uint8_t* base = window.data();
        if (levelsStale) {
            std::fill(levelHead.begin(), levelHead.end(), 0);
            levelsStale = false;
        }
        levelNext = std::max(levelNext, limit);
        for (; levelNext < end; levelNext++)
            EnterLevels(base, levelNext, std::make_integer_sequence<int, kLevels>());
    }

    // Enters `at` into every longer chain, each with its hash built for its own key length.
    template <int... Level>
    __attribute__((always_inline)) void EnterLevels(const uint8_t* base, unsigned at,
                                                    std::integer_sequence<int, Level...>) {
        (EnterLevel(base, at, Level), ...);
    }

    __attribute__((always_inline)) void EnterLevel(const uint8_t* base, unsigned at, int level) {
        uint64_t& h = levelHead[level * kLevelHashSize + LevelHash(base + at, level)];
        LevelLinks(level)[at & kWMask] = static_cast<uint16_t>(h);
        LevelLinks2(level)[at & kWMask] = static_cast<uint16_t>(h >> 16);
        LevelLinks4(level)[at & kWMask] = static_cast<uint16_t>(h >> 48);
        h = at | h << 16;
    }

    void Slide() {
        std::memcpy(window.data(), window.data() + kWSize, kWSize);
        matchStart -= kWSize;
        strstart -= kWSize;
        blockStart -= kWSize;
        constexpr uint16_t kAll[8] = {kWSize, kWSize, kWSize, kWSize,
                                      kWSize, kWSize, kWSize, kWSize};
        constexpr uint16_t kHeadPositions[8] = {kWSize, kWSize, 0, 0, kWSize, kWSize, 0, 0};
        static_assert(sizeof(Head) == 8, "two heads to a 16-byte lane group");
        SlideLanes(head.data(), head.size() * sizeof(Head), kHeadPositions);
        SlideLanes(prev.data(), prev.size() * 2, kAll);
        SlideLanes(prev2.data(), prev2.size() * 2, kAll);
        if (prev4Next > kWSize) {
            SlideLanes(prev4.data(), prev4.size() * 2, kAll);
            prev4Next -= kWSize;
        } else {
            prev4Next = 0; // filled in afresh from the window's start
        }
        if (levelNext > kWSize) {
            SlideLanes(levelHead.data(), levelHead.size() * 8, kAll);
            SlideLanes(levelPrev.data(), levelPrev.size() * 2, kAll);
            SlideLanes(levelPrev2.data(), levelPrev2.size() * 2, kAll);
            SlideLanes(levelPrev4.data(), levelPrev4.size() * 2, kAll);
            levelNext -= kWSize;
        } else {
            levelsStale = true;
            levelNext = 0;
        }
    }

    // Subtracts sub[i % 8] from the i-th 16-bit lane of `data`, stopping at 0: a window's slide
    // for the lanes that hold positions (kWSize) and none for the others (0).
    static void SlideLanes(void* data, size_t bytes, const uint16_t (&sub)[8]) {
#if defined(__SSE2__)
        const __m128i by = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub));
        auto* lanes = static_cast<__m128i*>(data);
        for (size_t i = 0; i < bytes / 16; i++)
            _mm_storeu_si128(lanes + i, _mm_subs_epu16(_mm_loadu_si128(lanes + i), by));
#else
        auto* p = static_cast<uint8_t*>(data);
        for (size_t i = 0; i < bytes / 2; i++) {
            uint16_t lane;
            std::memcpy(&lane, p + 2 * i, 2);
            lane = static_cast<uint16_t>(lane > sub[i % 8] ? lane - sub[i % 8] : 0);
            std::memcpy(p + 2 * i, &lane, 2);
        }
#endif
    }

    void FillWindow() {
        if (strstart >= kWSize + kMaxDist)
            Slide();
        unsigned more = 2 * kWSize - lookahead - strstart;
        long n = read(context, window.data() + strstart + lookahead, more);
        if (n <= 0) {
            if (n < 0)
                readFailed = true;
            eofile = true;
        } else {
            lookahead += static_cast<unsigned>(n);
        }
    }

    static unsigned MatchLength(const uint8_t* scan, const uint8_t* match) {
        unsigned len = 2;
        while (len < kMaxMatch) {
            uint64_t diff = Load64(scan + len) ^ Load64(match + len);
            if (diff != 0) {
                len += static_cast<unsigned>(__builtin_ctzll(diff)) >> 3;
                break;
            }
            len += 8;
        }
        return std::min(len, kMaxMatch);
    }

    // The plain walk of the 3-byte chain: at most `chain` candidates, nearer than the window
    // limit; the first longest match wins and one of `nice` bytes ends the search.
    __attribute__((noinline)) unsigned ChainMatch(unsigned cur) {
        unsigned chain = prevLength >= kGoodLength ? kMaxChain >> 2 : kMaxChain;
        const uint8_t* const base = window.data();
        const uint16_t* const links = prev.data();
        const uint8_t* const scan = base + strstart;
        const unsigned limit = strstart > kMaxDist ? strstart - kMaxDist : 0;
        const unsigned nice = niceMatch;
        unsigned best = prevLength;
        unsigned bestStart = matchStart;
        const uint16_t scanStart = Load16(scan);
        uint16_t scanEnd = Load16(scan + best - 1);
        do {
            const uint8_t* match = base + cur;
            if (Load16(match + best - 1) == scanEnd && Load16(match) == scanStart) {
                unsigned len = MatchLength(scan, match);
                if (len > best) {
                    bestStart = cur;
                    best = len;
                    if (len >= nice)
                        break;
                    scanEnd = Load16(scan + best - 1);
                }
            }
            cur = links[cur & kWMask];
        } while (cur > limit && --chain != 0);
        matchStart = bestStart;
        return best;
    }

    // The same result as ChainMatch, found faster on long chains. The 3-byte chain is walked as
    // it is while it is short or the best length is short. Past that, the candidates that could
    // beat the best length share its first 8 bytes (or more), so the walk follows the longest chain
    // the best length allows, in the same newest-first order, and stops where ChainMatch would
    // by the candidate's rank in the 3-byte chain.
    __attribute__((noinline)) unsigned LongestMatch(unsigned cur) {
        if (niceMatch < kNiceLength)
            return ChainMatch(cur); // the last bytes of the input
        unsigned left = prevLength >= kGoodLength ? kMaxChain >> 2 : kMaxChain;
        const unsigned chain = left;
        const uint8_t* const base = window.data();
        const uint8_t* const scan = base + strstart;
        const unsigned limit = strstart > kMaxDist ? strstart - kMaxDist : 0;
        unsigned best = prevLength;
        unsigned bestStart = matchStart;
        const uint16_t scanStart = Load16(scan);
        uint16_t scanEnd = Load16(scan + best - 1);
        unsigned next = prev[cur & kWMask];
        for (unsigned walked = 0;; walked++) {
            if (walked >= kShortChain && best + 1 >= kLevelLength[0]) {
                best = LevelMatch(cur, chain, limit, best, &bestStart);
                break;
            }
            if (walked == kLongChain) {
                best = LongChainMatch(cur, chain, left, limit, best, &bestStart);
                break;
            }
            const uint8_t* match = base + cur;
            if (Load16(match + best - 1) == scanEnd && Load16(match) == scanStart) {
                unsigned len = MatchLength(scan, match);
                if (len > best) {
                    bestStart = cur;
                    best = len;
                    if (len >= kNiceLength)
                        break;
                    scanEnd = Load16(scan + best - 1);
                }
            }
            const unsigned after = prev2[cur & kWMask];
            cur = next;
            next = after;
            if (cur <= limit || --left == 0)
                break;
        }
        matchStart = bestStart;
        return best;
    }

    // Goes on from candidate `cur` (not yet looked at, `left` of the `chain` candidates still to
    // look at) in the 3-byte chain while the best length is too short for the longer chains, in
    // those from then on. Returns the best length, *bestStart its position.
    unsigned LongChainMatch(unsigned cur, unsigned chain, unsigned left, unsigned limit,
                            unsigned best, unsigned* bestStart) {
        CatchUpPrev4(strstart, limit);
        const uint8_t* const base = window.data();
        const uint8_t* const scan = base + strstart;
        const uint16_t* const links4 = prev4.data();
        const uint16_t scanStart = Load16(scan);
        uint16_t scanEnd = Load16(scan + best - 1);
        // The three candidates after cur; each step loads the fourth.
        unsigned next = prev[cur & kWMask];
        unsigned next2 = prev2[cur & kWMask];
        unsigned next3 = prev2[next & kWMask];
        for (;;) {
            const uint8_t* match = base + cur;
            if (Load16(match + best - 1) == scanEnd && Load16(match) == scanStart) {
                unsigned len = MatchLength(scan, match);
                if (len > best) {
                    *bestStart = cur;
                    best = len;
                    if (len >= kNiceLength)
                        return best;
                    scanEnd = Load16(scan + best - 1);
                }
            }
            const unsigned after = links4[cur & kWMask];
            cur = next;
            next = next2;
            next2 = next3;
            next3 = after;
            if (cur <= limit || --left == 0)
                return best;
            if (best + 1 >= kLevelLength[0])
                return LevelMatch(cur, chain, limit, best, bestStart);
        }
    }

    // Fills in prev4 for the positions before `end` (not older than `limit`) from prev2. A link
    // that comes out wrong (its position had left the window when it was filled in) lies behind
    // a candidate where every walk stops.
    void CatchUpPrev4(unsigned end, unsigned limit) {
        const uint16_t* const links2 = prev2.data();
        uint16_t* const links4 = prev4.data();
        prev4Next = std::max(prev4Next, limit);
        for (; prev4Next < end; prev4Next++)
            links4[prev4Next & kWMask] = links2[links2[prev4Next & kWMask] & kWMask];
    }

    // Goes on from candidate `cur` (not yet looked at) in the longer chains; returns the best
    // length, *bestStart its position.
    unsigned LevelMatch(unsigned cur, unsigned chain, unsigned limit, unsigned best,
                        unsigned* bestStart) {
        CatchUpLevels(strstart, limit);
        const uint8_t* const win = window.data();
        const uint8_t* const scan = win + strstart;
        const uint16_t* const ranks = rank.data();
        const uint16_t scanRank = rank[strstart & kWMask];
        const uint64_t scanStart = Load64(scan);
        unsigned from = cur;
        if (scanStart == (scanStart & 0xFF) * 0x0101010101010101ull)
            return RunMatch(from, chain, limit, best, bestStart);
        for (;;) {
            // Into the longer chain the best length allows, at its first candidate not newer
            // than `from`.
            const int level = LevelFor(best);
            const uint16_t* const links = LevelLinks(level);
            const uint16_t* const links2 = LevelLinks2(level);
            const uint16_t* const links4 = LevelLinks4(level);
            unsigned at =
                static_cast<uint16_t>(levelHead[level * kLevelHashSize + LevelHash(scan, level)]);
            while (at > from)
                at = links[at & kWMask];
            for (;;) {
                // Walk to the next candidate that shares the scan's first eight bytes (as any
                // match longer than 7 has, which puts it in the scan's 3-byte chain) and either
                // lies past ChainMatch's count or agrees at the best length's last bytes. The
                // tests are made for every candidate, so one branch decides.
                const unsigned tail = best - 3; // best is 7 at least here
                const uint32_t scanTail = Load32(scan + tail);
                const uint8_t* match = nullptr;
                bool spent = false;
                // The three candidates after `at`; each step loads the fourth.
                unsigned next = links[at & kWMask];
                unsigned next2 = links2[at & kWMask];
                unsigned next3 = links2[next & kWMask];
                for (;;) {
                    if (at <= limit)
                        return best;
                    match = win + at;
                    const bool same = Load64(match) == scanStart;
                    spent = static_cast<uint16_t>(scanRank - ranks[at & kWMask]) > chain;
                    const bool agrees = Load32(match + tail) == scanTail;
                    if (same & (spent | agrees))
                        break;
                    const unsigned after = links4[at & kWMask];
                    at = next;
                    next = next2;
                    next2 = next3;
                    next3 = after;
                }
                if (spent)
                    return best;
                const unsigned len = MatchLength(scan, match);
                if (len > best) {
                    best = len;
                    *bestStart = at;
                    if (len >= kNiceLength)
                        return best;
                    if (LevelFor(best) != level)
                        break;
                }
                at = links[at & kWMask];
            }
            from = at - 1;
        }
    }

    // How many bytes from p on equal the byte repeated in `word`, at most `cap`.
    static unsigned RunFrom(const uint8_t* p, uint64_t word, unsigned cap) {
        unsigned n = 0;
        while (n < cap) {
            const uint64_t diff = Load64(p + n) ^ word;
            if (diff != 0) {
                n += static_cast<unsigned>(__builtin_ctzll(diff)) >> 3;
                break;
            }
            n += 8;
        }
        return std::min(n, cap);
    }

    // The first position, not below `lo`, of the run of `word`'s byte that holds position p.
    static unsigned RunStart(const uint8_t* win, unsigned p, uint64_t word, unsigned lo) {
        while (p >= lo + 8) {
            const uint64_t diff = Load64(win + p - 8) ^ word;
            if (diff != 0)
                return p - (static_cast<unsigned>(__builtin_clzll(diff)) >> 3);
            p -= 8;
        }
        while (p > lo && win[p - 1] == static_cast<uint8_t>(word))
            p--;
        return p;
    }

    // LevelMatch for a scan that starts with a run of one byte (r of them). Inside an older run
    // of that byte the chain holds its positions one after the other, newest first, and a
    // candidate with c bytes of the run left matches min(c, r) bytes, or more when c == r. So
    // the walk through such a run ends with the candidate whose c is r (or with the run's first
    // position when none is): the one step looks at that candidate alone and goes on below the
    // run, with the result the walk one candidate at a time would give.
    unsigned RunMatch(unsigned from, unsigned chain, unsigned limit, unsigned best,
                      unsigned* bestStart) {
        const uint8_t* const win = window.data();
        const uint8_t* const scan = win + strstart;
        const uint16_t* const ranks = rank.data();
        const uint16_t scanRank = rank[strstart & kWMask];
        const uint64_t word = Load64(scan);
        const unsigned r = RunFrom(scan, word, kMaxMatch);
        auto spent = [&](unsigned pos) {
            return static_cast<uint16_t>(scanRank - ranks[pos & kWMask]) > chain;
        };
        for (;;) {
            const int level = LevelFor(best);
            const uint16_t* const links = LevelLinks(level);
            unsigned at =
                static_cast<uint16_t>(levelHead[level * kLevelHashSize + LevelHash(scan, level)]);
            while (at > from)
                at = links[at & kWMask];
            for (;;) {
                if (at <= limit)
                    return best;
                const unsigned p = at;
                if (Load64(win + p) != word) { // shares less than 8 bytes: cannot beat best
                    at = links[at & kWMask];
                    continue;
                }
                if (spent(p))
                    return best;
                const unsigned c = RunFrom(win + p, word, r + 1);
                unsigned last = p; // the oldest position this step has dealt with
                if (c < kLevelLength[level]) {
                    // In this chain by a hash collision: the run behind it is not.
                    const unsigned len = MatchLength(scan, win + p);
                    if (len > best) {
                        best = len;
                        *bestStart = p;
                        if (len >= kNiceLength)
                            return best;
                    }
                } else {
                    const unsigned s = RunStart(win, p, word, limit + 1);
                    const unsigned reach = c + (p - s);
                    const unsigned q = c >= r ? p : reach >= r ? p - (r - c) : s;
                    const unsigned qc = c + (p - q);
                    const unsigned len = qc == r ? MatchLength(scan, win + q) : std::min(qc, r);
                    if (len > best) {
                        if (spent(q)) {
                            // The walk stops inside the run: each candidate up to there has
                            // one byte more than the one before.
                            for (unsigned x = p; !spent(x); x--) {
                                if (c + (p - x) > best) {
                                    best = c + (p - x);
                                    *bestStart = x;
                                }
                            }
                            return best;
                        }
                        best = len;
                        *bestStart = q;
                        if (len >= kNiceLength)
                            return best;
                    }
                    last = s;
                }
                if (LevelFor(best) != level) {
                    from = last - 1;
                    break;
                }
                at = links[last & kWMask];
            }
        }
    }

    // --- driver ---

    void Start() {
        std::fill(head.begin(), head.end(), Head{});
        std::fill(levelHead.begin(), levelHead.end(), 0);
        levelNext = 0;
        levelsStale = false;
        prev4Next = 0;
        strstart = 0;
        blockStart = 0;
        matchStart = 0;
        niceMatch = kNiceLength;
        eofile = false;
        lookahead = 0;
        long n = read(context, window.data(), 2 * kWSize);
        if (n <= 0) {
            if (n < 0)
                readFailed = true;
            eofile = true;
            return;
        }
        lookahead = static_cast<unsigned>(n);
        while (lookahead < kMinLookahead && !eofile)
            FillWindow();
        insH = ((window[0] << kHashShift) ^ window[1]) & kHashMask;
    }

    // True when the walk of the chain from `cur` with a best length of 2 finds nothing: no
    // candidate shares the first 3 bytes. Past the first candidate it looks at the next two
    // without branching (on incompressible input most chains hold one or two) and answers false
    // when there are more, leaving those to LongestMatch.
    static bool NoNewMatch(const uint8_t* win, const uint16_t* links, unsigned pos, unsigned cur) {
        const unsigned limit = pos > kMaxDist ? pos - kMaxDist : 0;
        const uint32_t key = Load32(win + pos);
        // 0 or 1 each, combined with bit operations so no test becomes a branch.
        auto differs = [&](unsigned c) -> unsigned {
            return ((Load32(win + c) ^ key) & 0xFFFFFF) != 0;
        };
        if (!differs(cur))
            return false; // taken on compressible input only, where the walk is needed anyway
        const unsigned c2 = links[cur & kWMask], c3 = links[c2 & kWMask], c4 = links[c3 & kWMask];
        const unsigned out2 = c2 <= limit, out3 = out2 | (c3 <= limit), out4 = out3 | (c4 <= limit);
        return ((out2 | differs(c2)) & (out3 | differs(c3)) & out4) != 0;
    }

    // The lazy-match loop. Its state lives in locals so the byte stores of the symbol buffer do
    // not force it back to memory; the members are brought up to date around the out-of-line
    // steps (the full match finder, block flushes, window refills).
    void Run() {
        uint8_t* const win = window.data();
        Head* const hd = head.data();
        uint16_t* const ranks = rank.data();
        uint16_t* const links = prev.data();
        uint16_t* const links2 = prev2.data();
        uint8_t* const lb = lbuf.data();
        uint16_t* const db = dbuf.data();
        uint32_t* const lfreq = ltree.freq;
        unsigned pos = strstart, ahead = lookahead, h = insH, lit = lastLit;
        auto save = [&] {
            strstart = pos;
            lookahead = ahead;
            insH = h;
            lastLit = lit;
        };
        auto load = [&] {
            pos = strstart;
            ahead = lookahead;
            h = insH;
            lit = lastLit;
        };
        auto insert = [&](unsigned at) {
            h = ((h << kHashShift) ^ win[at + kMinMatch - 1]) & kHashMask;
            Head& entry = hd[h];
            const unsigned headPos = entry.newest;
            links[at & kWMask] = entry.newest;
            links2[at & kWMask] = entry.second;
            ranks[at & kWMask] = entry.count;
            entry = Head{static_cast<uint16_t>(at), entry.newest,
                         static_cast<uint16_t>(entry.count + 1)};
            // The next position's head is one byte away: start its load now.
            __builtin_prefetch(&hd[((h << kHashShift) ^ win[at + kMinMatch]) & kHashMask]);
            return headPos;
        };
        auto flushBlock = [&] {
            save();
            FlushBlock(false);
            blockStart = strstart;
            load();
        };
        unsigned matchLength = kMinMatch - 1;
        bool matchAvailable = false;
        while (ahead != 0) {
            unsigned hashHead = 0;
            if (ahead >= kMinMatch)
                hashHead = insert(pos);
            const unsigned prevLen = matchLength;
            const unsigned prevMatch = matchStart;
            matchLength = kMinMatch - 1;
            if (hashHead != 0 && prevLen < kMaxLazy && pos - hashHead <= kMaxDist) {
                if (niceMatch > ahead)
                    niceMatch = ahead;
                if (prevLen >= kMinMatch || !NoNewMatch(win, links, pos, hashHead)) {
                    prevLength = prevLen;
                    save();
                    matchLength = std::min(LongestMatch(hashHead), ahead);
                    if (matchLength == kMinMatch && pos - matchStart > kTooFar)
                        matchLength = kMinMatch - 1;
                }
            }
            if (prevLen >= kMinMatch && matchLength <= prevLen) {
                const unsigned dist = pos - 1 - prevMatch, lc = prevLen - kMinMatch;
                db[lit] = static_cast<uint16_t>(dist);
                lb[lit++] = static_cast<uint8_t>(lc);
                lfreq[t.lengthCode[lc] + kLiterals + 1]++;
                dtree.freq[t.DCode(dist - 1)]++;
                lastDist++;
                const bool full = BlockFull(lit, pos);
                ahead -= prevLen - 1;
                unsigned left = prevLen - 2;
                do
                    insert(++pos);
                while (--left != 0);
                matchAvailable = false;
                matchLength = kMinMatch - 1;
                pos++;
                if (full)
                    flushBlock();
            } else if (matchAvailable) {
                const uint8_t c = win[pos - 1];
                db[lit] = 0;
                lb[lit++] = c;
                lfreq[c]++;
                if (BlockFull(lit, pos))
                    flushBlock();
                pos++;
                ahead--;
            } else {
                matchAvailable = true;
                pos++;
                ahead--;
            }
            if (ahead < kMinLookahead && !eofile) {
                save();
                while (lookahead < kMinLookahead && !eofile)
                    FillWindow();
                load();
            }
            if (flushFailed) {
                save();
                return;
            }
        }
        save();
        if (matchAvailable)
            TallyLiteral(window[strstart - 1]);
        FlushBlock(true);
    }
};

ZipDeflateState::ZipDeflateState() : m_impl(std::make_unique<Impl>()) {}
ZipDeflateState::~ZipDeflateState() = default;

bool ZipDeflateState::Compress(ReadFn read, FlushFn flush, void* context, uint8_t* output,
                               size_t outputSize) {
    Impl& s = *m_impl;
    s.read = read;
    s.flush = flush;
    s.context = context;
    s.out = output;
    s.outSize = outputSize;
    s.outPos = 0;
    s.written = 0;
    s.bitBuf = 0;
    s.bitCount = 0;
    s.flushFailed = false;
    s.readFailed = false;
    s.error = s.t.error;
    s.prevLength = kMinMatch - 1;
    s.InitBlock();
    s.Start();
    if (!s.readFailed)
        s.Run();
    s.FlushOut();
    m_compressed = s.written;
    m_readFailed = s.readFailed;
    m_error = s.error;
    return !s.flushFailed && !s.readFailed && *s.error == '\0';
}
