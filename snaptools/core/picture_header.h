#pragma once

// The size of a picture read from the first bytes of its file, before anything is decoded, so
// that a picture too large to hold is refused without spending its memory.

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
