#pragma once

// What the encoder's three parts share: the window and match limits of RFC 1951 as zlib applies
// them, and the parameters of level 8, the only level the encoder runs at.

#include <cstdint>

namespace zipdeflate {

constexpr unsigned kWSize = 32768; // the window: the history a match may reach back into
constexpr unsigned kWMask = kWSize - 1;
constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 258;
// Bytes kept ahead of the current position while input remains, so a match can be compared in
// full and the hash rolled past it.
constexpr unsigned kMinLookahead = kMaxMatch + kMinMatch + 1;
constexpr unsigned kMaxDist = kWSize - kMinLookahead;
// A match of the minimum length farther back than this costs more than its three literals.
constexpr unsigned kTooFar = 4096;

// Level 8.
constexpr unsigned kGoodLength = 32;  // a previous match this long quarters the chain walked
constexpr unsigned kMaxLazy = 128;    // a previous match this long is taken without a look further
constexpr unsigned kNiceLength = 258; // a match this long ends the walk
constexpr unsigned kMaxChain = 1024;  // candidates walked at most

// Symbols of a block.
constexpr int kLiterals = 256;
constexpr int kLengthCodes = 29;
constexpr unsigned kLitBufSize = 32768;
constexpr unsigned kDistBufSize = 32768;

} // namespace zipdeflate
