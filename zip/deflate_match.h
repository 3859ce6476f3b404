#pragma once

// The encoder's window and match finder; deflate_match.cpp describes how it finds matches.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "zip/deflate_format.h"

namespace zipdeflate {

constexpr unsigned kHashSize = 32768;
constexpr unsigned kHashMask = kHashSize - 1;
constexpr unsigned kHashShift = 5;

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

class MatchFinder {
public:
    // Reads up to n bytes of the source; 0 ends the input, a negative value is a read error.
    using ReadFn = long (*)(void* context, uint8_t* buffer, size_t n);

    // Per hash of 3 bytes: the newest position, the one before it, and how many positions have
    // entered the chain (which wraps). Keeping the second newest here gives prev2 its value
    // without a dependent load of prev.
    struct Head {
        uint16_t newest;
        uint16_t second;
        uint16_t count;
        uint16_t spare; // 8 bytes, so the slide works on two heads at a time
    };

    // The coding position and what the lazy loop and the match finder share about it. The lazy
    // loop keeps the busy ones in locals and hands them back around the calls below.
    struct Cursor {
        unsigned insH = 0;      // the rolling hash of the 3 bytes at the next position entered
        unsigned strstart = 0;  // the position being coded
        long blockStart = 0;    // where the block's input starts; below 0 once slid out
        unsigned matchStart = 0;
        // Bytes from strstart on that are in the window. Not beside strstart: the compiler would
        // keep the lazy loop's copies of the two in one vector register, which is slower.
        unsigned lookahead = 0;
        bool eof = false;
        unsigned prevLength = 0; // the length a match must beat: the previous position's match
        unsigned niceMatch = kNiceLength;
        bool readFailed = false;
    };

    MatchFinder();
    MatchFinder(const MatchFinder&) = delete;
    MatchFinder& operator=(const MatchFinder&) = delete;

    // Starts a source: empty chains, the window filled from the start of `read`.
    void Start(ReadFn read, void* context);
    // Reads until the look-ahead is kMinLookahead bytes or the input has ended, sliding the
    // window down by 32 KB when the position nears its end.
    void Fill();

    // The window and the 3-byte chain's arrays, which the lazy loop keeps in locals.
    uint8_t* window() { return m_window.data(); }
    Head* heads() { return m_head.data(); }
    uint16_t* ranks() { return m_rank.data(); }
    uint16_t* links() { return m_prev.data(); }
    uint16_t* links2() { return m_prev2.data(); }

    // Rolls the hash `h` on by the byte at at + 2, enters `at` into its 3-byte chain and returns
    // the chain's head before it (0: none).
    __attribute__((always_inline)) static unsigned Insert(const uint8_t* window, Head* heads,
                                                          uint16_t* ranks, uint16_t* links,
                                                          uint16_t* links2, unsigned& h,
                                                          unsigned at) {
        h = ((h << kHashShift) ^ window[at + kMinMatch - 1]) & kHashMask;
        Head& entry = heads[h];
        const unsigned headPos = entry.newest;
        links[at & kWMask] = entry.newest;
        links2[at & kWMask] = entry.second;
        ranks[at & kWMask] = entry.count;
        entry = Head{static_cast<uint16_t>(at), entry.newest,
                     static_cast<uint16_t>(entry.count + 1), 0};
        // The next position's head is one byte away: start its load now.
        __builtin_prefetch(&heads[((h << kHashShift) ^ window[at + kMinMatch]) & kHashMask]);
        return headPos;
    }

    // The longest match at cursor.strstart that beats cursor.prevLength, walking candidates from
    // the chain head `cur`; its start goes to cursor.matchStart. The same result as zlib's walk.
    unsigned LongestMatch(unsigned cur);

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

    Cursor cursor;

private:
    void FillWindow();
    void Slide();
    unsigned ChainMatch(unsigned cur);
    unsigned LongChainMatch(unsigned cur, unsigned chain, unsigned left, unsigned limit,
                            unsigned best, unsigned* bestStart);
    void CatchUpPrev4(unsigned end, unsigned limit);
    unsigned LevelMatch(unsigned cur, unsigned chain, unsigned limit, unsigned best,
                        unsigned* bestStart);
    unsigned RunMatch(unsigned from, unsigned chain, unsigned limit, unsigned best,
                      unsigned* bestStart);
    void CatchUpLevels(unsigned end, unsigned limit);
    template <int... Level>
    void EnterLevels(const uint8_t* base, unsigned at, std::integer_sequence<int, Level...>);
    void EnterLevel(const uint8_t* base, unsigned at, int level);
    uint16_t* LevelLinks(int level);
    uint16_t* LevelLinks2(int level);
    uint16_t* LevelLinks4(int level);

    ReadFn m_read = nullptr;
    void* m_context = nullptr;

    std::vector<uint8_t> m_window;
    std::vector<Head> m_head;
    std::vector<uint16_t> m_prev;
    // The link after the next one (prev of prev): the walk loads it alongside the next, so
    // following the chain waits for memory once per two candidates.
    std::vector<uint16_t> m_prev2;
    // The link four candidates on, so the walk of a long chain follows four chains of every
    // fourth candidate at once. Filled in from prev2 only when such a walk comes, for the
    // positions before m_prev4Next, so input without long chains never pays for it.
    std::vector<uint16_t> m_prev4;
    unsigned m_prev4Next = 0;
    // Each position's rank in its 3-byte chain (positions entered into that chain before it),
    // so the longer chains can tell how far down the 3-byte chain a candidate lies.
    std::vector<uint16_t> m_rank;
    // Per hash the four newest positions, newest in the low 16 bits, so a position's links one,
    // two and four candidates on come from its head without following any chain. Window
    // positions like the 3-byte chain's, slid with it, so all of it stays in the cache.
    std::vector<uint64_t> m_levelHead;
    std::vector<uint16_t> m_levelPrev;
    std::vector<uint16_t> m_levelPrev2; // as prev2
    std::vector<uint16_t> m_levelPrev4; // as prev4
    unsigned m_levelNext = 0;           // the next window position to enter the longer chains
    // Set when a slide found the longer chains holding no position of the new window: instead
    // of sliding them, their heads are cleared once they are asked about again. Input that
    // never reaches them (incompressible data) so never pays for their slide.
    bool m_levelsStale = false;
};

} // namespace zipdeflate
