// The match finder: the longest earlier match for each position of the input, found as zlib
// finds it at level 8, in a fraction of zlib's time.
//
// Two chains. Every position enters a chain of the positions whose first 3 bytes hash alike
// (zlib's hash and its 32 KB of links, `m_prev`), newest first. This is the chain zlib walks,
// and it decides the result: the walk looks at up to 1024 candidates (256 once the previous
// match reached the good length of 32), nearer than the window's limit, keeps the first of the
// longest matches and stops at once at a match of 258 bytes. Positions also enter, lagging
// behind, a second chain of positions whose first 8 bytes hash alike (`m_levelPrev`). Once the
// best match is 7 bytes or longer only candidates sharing the first 8 bytes can beat it, and
// those all lie in the 8-byte chain, in the same newest-first order; so after a few candidates
// the walk goes on in that chain and never looks at the ones that could not have won. Every
// position also carries
// its rank in its 3-byte chain (`m_rank`), so the walk in the 8-byte chain stops exactly where
// zlib's count of 1024 candidates would have stopped it. A scan that starts with a run of one
// byte takes older runs of that byte a run at a time (RunMatch), with the result the walk one
// position at a time gives.
//
// Lazy matching (the loop in deflate.cpp) asks for a match at each position while the previous
// position's match is shorter than 128 bytes, with that match as the length to beat: a longer
// one wins and the previous position goes out as a literal; otherwise the previous match is
// taken and the positions it covers only enter the chains. A match of 3 bytes farther back than
// 4096 is dropped. These are zlib's rules, and so are the window's slide, the end of a block and
// the choice of its codes; with the same matches found, the output is zlib's, byte for byte,
// whenever the input fits one block (the tests hold it to that).
//
// Why the walk is interleaved. Following a chain is a run of dependent loads: the next
// candidate's position is known only once the current one's link has arrived, and on long chains
// those loads miss the cache. So each position also keeps the link two candidates on (`m_prev2`,
// taken from its chain's head when it enters) and, filled in only once a walk gets long, the link
// four on (`m_prev4`): the walk keeps the next three candidates in hand and loads the fourth
// while it compares the current one, so four chains of every fourth candidate are followed at
// once and memory is waited for a quarter as often. The 8-byte chain's heads keep their four
// newest positions for the same reason. The order in which candidates are compared, and so which
// of equal matches wins, is never changed by any of this.

#include "zip/deflate_match.h"

#include <algorithm>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zipdeflate {

namespace {

constexpr unsigned kWindowPad = 512; // the 8-byte compare may read past the look-ahead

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

inline uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// A hash of the first kLevelLength[level] bytes, 8-byte words at a time.
__attribute__((always_inline)) inline unsigned LevelHash(const uint8_t* p, int level) {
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
int LevelFor(unsigned best) {
    int level = 0;
    while (level + 1 < kLevels && kLevelLength[level + 1] <= best + 1)
        level++;
    return level;
}

// Subtracts sub[i % 8] from the i-th 16-bit lane of `data`, stopping at 0: a m_window's slide
// for the lanes that hold positions (kWSize) and none for the others (0).
void SlideLanes(void* data, size_t bytes, const uint16_t (&sub)[8]) {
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

unsigned MatchLength(const uint8_t* scan, const uint8_t* match) {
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

// How many bytes from p on equal the byte repeated in `word`, at most `cap`.
unsigned RunFrom(const uint8_t* p, uint64_t word, unsigned cap) {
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
unsigned RunStart(const uint8_t* win, unsigned p, uint64_t word, unsigned lo) {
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

} // namespace

inline uint16_t* MatchFinder::LevelLinks(int level) {
    return m_levelPrev.data() + level * kWSize;
}

inline uint16_t* MatchFinder::LevelLinks2(int level) {
    return m_levelPrev2.data() + level * kWSize;
}

inline uint16_t* MatchFinder::LevelLinks4(int level) {
    return m_levelPrev4.data() + level * kWSize;
}

// Enters the positions before `end` into the longer chains. Lagging behind the 3-byte chain
// is what makes their keys safe: by now the bytes each key covers are in the m_window.
// Positions older than `limit` can no longer be candidates and are skipped.
inline void MatchFinder::CatchUpLevels(unsigned end, unsigned limit) {
    const uint8_t* base = m_window.data();
    if (m_levelsStale) {
        std::fill(m_levelHead.begin(), m_levelHead.end(), 0);
        m_levelsStale = false;
    }
    m_levelNext = std::max(m_levelNext, limit);
    for (; m_levelNext < end; m_levelNext++)
        EnterLevels(base, m_levelNext, std::make_integer_sequence<int, kLevels>());
}

// Enters `at` into every longer chain, each with its hash built for its own key length.
template <int... Level>
__attribute__((always_inline)) inline void
MatchFinder::EnterLevels(const uint8_t* base, unsigned at, std::integer_sequence<int, Level...>) {
    (EnterLevel(base, at, Level), ...);
}

__attribute__((always_inline)) inline void MatchFinder::EnterLevel(const uint8_t* base, unsigned at,
                                                                   int level) {
    uint64_t& h = m_levelHead[level * kLevelHashSize + LevelHash(base + at, level)];
    LevelLinks(level)[at & kWMask] = static_cast<uint16_t>(h);
    LevelLinks2(level)[at & kWMask] = static_cast<uint16_t>(h >> 16);
    LevelLinks4(level)[at & kWMask] = static_cast<uint16_t>(h >> 48);
    h = at | h << 16;
}

inline void MatchFinder::Slide() {
    std::memcpy(m_window.data(), m_window.data() + kWSize, kWSize);
    cursor.matchStart -= kWSize;
    cursor.strstart -= kWSize;
    cursor.blockStart -= kWSize;
    constexpr uint16_t kAll[8] = {kWSize, kWSize, kWSize, kWSize, kWSize, kWSize, kWSize, kWSize};
    constexpr uint16_t kHeadPositions[8] = {kWSize, kWSize, 0, 0, kWSize, kWSize, 0, 0};
    static_assert(sizeof(Head) == 8, "two heads to a 16-byte lane group");
    SlideLanes(m_head.data(), m_head.size() * sizeof(Head), kHeadPositions);
    SlideLanes(m_prev.data(), m_prev.size() * 2, kAll);
    SlideLanes(m_prev2.data(), m_prev2.size() * 2, kAll);
    if (m_prev4Next > kWSize) {
        SlideLanes(m_prev4.data(), m_prev4.size() * 2, kAll);
        m_prev4Next -= kWSize;
    } else {
        m_prev4Next = 0; // filled in afresh from the m_window's start
    }
    if (m_levelNext > kWSize) {
        SlideLanes(m_levelHead.data(), m_levelHead.size() * 8, kAll);
        SlideLanes(m_levelPrev.data(), m_levelPrev.size() * 2, kAll);
        SlideLanes(m_levelPrev2.data(), m_levelPrev2.size() * 2, kAll);
        SlideLanes(m_levelPrev4.data(), m_levelPrev4.size() * 2, kAll);
        m_levelNext -= kWSize;
    } else {
        m_levelsStale = true;
        m_levelNext = 0;
    }
}

inline void MatchFinder::FillWindow() {
    if (cursor.strstart >= kWSize + kMaxDist)
        Slide();
    unsigned more = 2 * kWSize - cursor.lookahead - cursor.strstart;
    long n = m_read(m_context, m_window.data() + cursor.strstart + cursor.lookahead, more);
    if (n <= 0) {
        if (n < 0)
            cursor.readFailed = true;
        cursor.eof = true;
    } else {
        cursor.lookahead += static_cast<unsigned>(n);
    }
}

// The plain walk of the 3-byte chain: at most `chain` candidates, nearer than the m_window
// limit; the first longest match wins and one of `nice` bytes ends the search.
__attribute__((noinline)) unsigned MatchFinder::ChainMatch(unsigned cur) {
    unsigned chain = cursor.prevLength >= kGoodLength ? kMaxChain >> 2 : kMaxChain;
    const uint8_t* const base = m_window.data();
    const uint16_t* const links = m_prev.data();
    const uint8_t* const scan = base + cursor.strstart;
    const unsigned limit = cursor.strstart > kMaxDist ? cursor.strstart - kMaxDist : 0;
    const unsigned nice = cursor.niceMatch;
    unsigned best = cursor.prevLength;
    unsigned bestStart = cursor.matchStart;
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
    cursor.matchStart = bestStart;
    return best;
}

// The same result as ChainMatch, found faster on long chains. The 3-byte chain is walked as
// it is while it is short or the best length is short. Past that, the candidates that could
// beat the best length share its first 8 bytes (or more), so the walk follows the longest chain
// the best length allows, in the same newest-first order, and stops where ChainMatch would
// by the candidate's m_rank in the 3-byte chain.
unsigned MatchFinder::LongestMatch(unsigned cur) {
    if (cursor.niceMatch < kNiceLength)
        return ChainMatch(cur); // the last bytes of the input
    unsigned left = cursor.prevLength >= kGoodLength ? kMaxChain >> 2 : kMaxChain;
    const unsigned chain = left;
    const uint8_t* const base = m_window.data();
    const uint8_t* const scan = base + cursor.strstart;
    const unsigned limit = cursor.strstart > kMaxDist ? cursor.strstart - kMaxDist : 0;
    unsigned best = cursor.prevLength;
    unsigned bestStart = cursor.matchStart;
    const uint16_t scanStart = Load16(scan);
    uint16_t scanEnd = Load16(scan + best - 1);
    unsigned next = m_prev[cur & kWMask];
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
        const unsigned after = m_prev2[cur & kWMask];
        cur = next;
        next = after;
        if (cur <= limit || --left == 0)
            break;
    }
    cursor.matchStart = bestStart;
    return best;
}

// Goes on from candidate `cur` (not yet looked at, `left` of the `chain` candidates still to
// look at) in the 3-byte chain while the best length is too short for the longer chains, in
// those from then on. Returns the best length, *bestStart its position.
inline unsigned MatchFinder::LongChainMatch(unsigned cur, unsigned chain, unsigned left,
                                            unsigned limit, unsigned best, unsigned* bestStart) {
    CatchUpPrev4(cursor.strstart, limit);
    const uint8_t* const base = m_window.data();
    const uint8_t* const scan = base + cursor.strstart;
    const uint16_t* const links4 = m_prev4.data();
    const uint16_t scanStart = Load16(scan);
    uint16_t scanEnd = Load16(scan + best - 1);
    // The three candidates after cur; each step loads the fourth.
    unsigned next = m_prev[cur & kWMask];
    unsigned next2 = m_prev2[cur & kWMask];
    unsigned next3 = m_prev2[next & kWMask];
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

// Fills in m_prev4 for the positions before `end` (not older than `limit`) from m_prev2. A link
// that comes out wrong (its position had left the m_window when it was filled in) lies behind
// a candidate where every walk stops.
inline void MatchFinder::CatchUpPrev4(unsigned end, unsigned limit) {
    const uint16_t* const links2 = m_prev2.data();
    uint16_t* const links4 = m_prev4.data();
    m_prev4Next = std::max(m_prev4Next, limit);
    for (; m_prev4Next < end; m_prev4Next++)
        links4[m_prev4Next & kWMask] = links2[links2[m_prev4Next & kWMask] & kWMask];
}

// Goes on from candidate `cur` (not yet looked at) in the longer chains; returns the best
// length, *bestStart its position.
inline unsigned MatchFinder::LevelMatch(unsigned cur, unsigned chain, unsigned limit, unsigned best,
                                        unsigned* bestStart) {
    CatchUpLevels(cursor.strstart, limit);
    const uint8_t* const win = m_window.data();
    const uint8_t* const scan = win + cursor.strstart;
    const uint16_t* const ranks = m_rank.data();
    const uint16_t scanRank = m_rank[cursor.strstart & kWMask];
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
            static_cast<uint16_t>(m_levelHead[level * kLevelHashSize + LevelHash(scan, level)]);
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

// LevelMatch for a scan that starts with a run of one byte (r of them). Inside an older run
// of that byte the chain holds its positions one after the other, newest first, and a
// candidate with c bytes of the run left matches min(c, r) bytes, or more when c == r. So
// the walk through such a run ends with the candidate whose c is r (or with the run's first
// position when none is): the one step looks at that candidate alone and goes on below the
// run, with the result the walk one candidate at a time would give.
inline unsigned MatchFinder::RunMatch(unsigned from, unsigned chain, unsigned limit, unsigned best,
                                      unsigned* bestStart) {
    const uint8_t* const win = m_window.data();
    const uint8_t* const scan = win + cursor.strstart;
    const uint16_t* const ranks = m_rank.data();
    const uint16_t scanRank = m_rank[cursor.strstart & kWMask];
    const uint64_t word = Load64(scan);
    const unsigned r = RunFrom(scan, word, kMaxMatch);
    auto spent = [&](unsigned pos) {
        return static_cast<uint16_t>(scanRank - ranks[pos & kWMask]) > chain;
    };
    for (;;) {
        const int level = LevelFor(best);
        const uint16_t* const links = LevelLinks(level);
        unsigned at =
            static_cast<uint16_t>(m_levelHead[level * kLevelHashSize + LevelHash(scan, level)]);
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

MatchFinder::MatchFinder()
    : m_window(2 * kWSize + kWindowPad), m_head(kHashSize), m_prev(kWSize), m_prev2(kWSize),
      m_prev4(kWSize), m_rank(kWSize), m_levelHead(kLevels * kLevelHashSize),
      m_levelPrev(kLevels * kWSize), m_levelPrev2(kLevels * kWSize),
      m_levelPrev4(kLevels * kWSize) {}

void MatchFinder::Start(ReadFn read, void* context) {
    m_read = read;
    m_context = context;
    std::fill(m_head.begin(), m_head.end(), Head{});
    std::fill(m_levelHead.begin(), m_levelHead.end(), 0);
    m_levelNext = 0;
    m_levelsStale = false;
    m_prev4Next = 0;
    cursor = Cursor{};
    cursor.prevLength = kMinMatch - 1;
    long n = m_read(m_context, m_window.data(), 2 * kWSize);
    if (n <= 0) {
        if (n < 0)
            cursor.readFailed = true;
        cursor.eof = true;
        return;
    }
    cursor.lookahead = static_cast<unsigned>(n);
    while (cursor.lookahead < kMinLookahead && !cursor.eof)
        FillWindow();
    cursor.insH = ((m_window[0] << kHashShift) ^ m_window[1]) & kHashMask;
}

void MatchFinder::Fill() {
    while (cursor.lookahead < kMinLookahead && !cursor.eof)
        FillWindow();
}

} // namespace zipdeflate
