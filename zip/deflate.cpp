// The encoder's driver: zlib's lazy-match loop at level 8 over the match finder
// (deflate_match.cpp), gathering symbols into blocks (deflate_block.cpp) that go out through the
// bit writer (deflate_bits.h).

#include "zip/deflate.h"

#include <algorithm>

#include "zip/deflate_bits.h"
#include "zip/deflate_block.h"
#include "zip/deflate_match.h"

using namespace zipdeflate;

struct ZipDeflateState::Impl {
    BitWriter bits;
    BlockCoder block{bits};
    MatchFinder finder;

    // Ends the block gathered so far and starts the next at the cursor.
    void FlushBlock(bool eof) {
        MatchFinder::Cursor& c = finder.cursor;
        const uint8_t* stored = c.blockStart >= 0 ? finder.window() + c.blockStart : nullptr;
        block.Flush(stored, c.strstart - c.blockStart, eof);
        c.blockStart = c.strstart;
    }

    // The lazy-match loop. Its state lives in locals so the byte stores of the symbol buffer do
    // not force it back to memory; the cursor is brought up to date around the out-of-line steps
    // (the full match finder, block flushes, window refills).
    void Run() {
        MatchFinder::Cursor& cursor = finder.cursor;
        uint8_t* const win = finder.window();
        MatchFinder::Head* const hd = finder.heads();
        uint16_t* const ranks = finder.ranks();
        uint16_t* const links = finder.links();
        uint16_t* const links2 = finder.links2();
        uint8_t* const lb = block.lengths();
        uint16_t* const db = block.distances();
        uint32_t* const lfreq = block.literalFreq();
        unsigned pos = cursor.strstart, ahead = cursor.lookahead, h = cursor.insH,
                 lit = block.count();
        auto save = [&] {
            cursor.strstart = pos;
            cursor.lookahead = ahead;
            cursor.insH = h;
            block.setCount(lit);
        };
        auto load = [&] {
            pos = cursor.strstart;
            ahead = cursor.lookahead;
            h = cursor.insH;
            lit = block.count();
        };
        auto insert = [&](unsigned at) {
            return MatchFinder::Insert(win, hd, ranks, links, links2, h, at);
        };
        auto flushBlock = [&] {
            save();
            FlushBlock(false);
            load();
        };
        auto inLength = [&] { return pos - cursor.blockStart; };
        unsigned matchLength = kMinMatch - 1;
        bool matchAvailable = false;
        while (ahead != 0) {
            unsigned hashHead = 0;
            if (ahead >= kMinMatch)
                hashHead = insert(pos);
            const unsigned prevLen = matchLength;
            const unsigned prevMatch = cursor.matchStart;
            matchLength = kMinMatch - 1;
            if (hashHead != 0 && prevLen < kMaxLazy && pos - hashHead <= kMaxDist) {
                if (cursor.niceMatch > ahead)
                    cursor.niceMatch = ahead;
                if (prevLen >= kMinMatch || !MatchFinder::NoNewMatch(win, links, pos, hashHead)) {
                    cursor.prevLength = prevLen;
                    save();
                    matchLength = std::min(finder.LongestMatch(hashHead), ahead);
                    if (matchLength == kMinMatch && pos - cursor.matchStart > kTooFar)
                        matchLength = kMinMatch - 1;
                }
            }
            if (prevLen >= kMinMatch && matchLength <= prevLen) {
                const unsigned dist = pos - 1 - prevMatch, lc = prevLen - kMinMatch;
                db[lit] = static_cast<uint16_t>(dist);
                lb[lit++] = static_cast<uint8_t>(lc);
                block.CountMatch(lc, dist);
                const bool full = block.Full(lit, inLength);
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
                if (block.Full(lit, inLength))
                    flushBlock();
                pos++;
                ahead--;
            } else {
                matchAvailable = true;
                pos++;
                ahead--;
            }
            if (ahead < kMinLookahead && !cursor.eof) {
                save();
                finder.Fill();
                load();
            }
            if (bits.failed()) {
                save();
                return;
            }
        }
        save();
        if (matchAvailable)
            block.TallyLiteral(win[cursor.strstart - 1], cursor.strstart - cursor.blockStart);
        FlushBlock(true);
    }
};

ZipDeflateState::ZipDeflateState() : m_impl(std::make_unique<Impl>()) {}
ZipDeflateState::~ZipDeflateState() = default;

bool ZipDeflateState::Compress(ReadFn read, FlushFn flush, void* context, uint8_t* output,
                               size_t outputSize) {
    Impl& s = *m_impl;
    s.bits.Reset(flush, context, output, outputSize);
    s.block.clearError();
    s.block.Init();
    s.finder.Start(read, context);
    if (!s.finder.cursor.readFailed)
        s.Run();
    s.bits.FlushOut();
    m_compressed = s.bits.written();
    m_readFailed = s.finder.cursor.readFailed;
    m_error = s.block.error();
    return !s.bits.failed() && !m_readFailed && *m_error == '\0';
}
