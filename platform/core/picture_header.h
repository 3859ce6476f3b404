#pragma once

// The size of a picture read from the first bytes of its file, before anything is decoded, so
// that a picture too large to hold is refused without spending its memory.

#include <cstdint>
#include <istream>
#include <string>

enum class PictureFormat { kUnknown, kPng, kJpeg, kGif, kBmp, kTiff, kPnm, kPcx };

struct PictureHeader {
    PictureFormat format = PictureFormat::kUnknown;
    bool sizeKnown = false; // false: the format is known, its size fields are missing or bad
    long long width = 0;
    long long height = 0;
};

// How many leading bytes of a file ReadPictureHeader wants at most (a JPEG's size may follow
// large metadata blocks).
constexpr size_t kPictureHeaderBytes = size_t{1} << 20;

// Reads the format and size from the file's first bytes (all of a shorter file).
PictureHeader ReadPictureHeader(const std::string& head);

// A GIF file's first frame, found by walking its blocks without decoding any: where it lies on
// the logical screen and where its data ends. Decoders take every frame of a file, each at its
// own size whatever the screen says, so the frames are checked before a decoder sees them and
// only the bytes up to endOffset (then a trailer) are handed over.
struct GifFirstFrame {
    long long screenWidth = 0;
    long long screenHeight = 0;
    long long left = 0;
    long long top = 0;
    long long width = 0;
    long long height = 0;
    std::uint64_t endOffset = 0; // just past the frame's last data block
};

// Walks a GIF file from its start up to the end of its first frame, reading each block's size
// and skipping over it (time linear in the bytes skipped, memory constant). False when the bytes
// are no GIF, end before the first frame's data does, or hold no frame.
bool ReadGifFirstFrame(std::istream& in, GifFirstFrame* frame);

// Whether the frame lies inside the logical screen.
bool GifFrameInsideScreen(const GifFirstFrame& frame);
