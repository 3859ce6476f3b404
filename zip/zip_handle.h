#pragma once

// What a ZipHandle holds; shared by the writer's and the reader's entry points.

#include "zip/zip.h"

class ZipWriter;
class ZipReader;

constexpr int ZipHandleReader = 1;
constexpr int ZipHandleWriter = 2;

struct ZipHandle {
    int kind = 0;
    ZipWriter* writer = nullptr;
    ZipReader* reader = nullptr;
};

// The last result of each side, written by every operation; nothing reads them.
extern ZipResult g_lastZipResult;
extern ZipResult g_lastUnzipResult;
