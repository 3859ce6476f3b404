#pragma once

// What a ZipHandle holds; shared by the writer's and the reader's entry points.

#include <atomic>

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

// The last result of each side, written by every operation; nothing reads them. Atomic: the
// program packs on several threads at once (a run on a device worker while publishing packs on
// its own), and each store is a whole value that no later operation depends on.
extern std::atomic<ZipResult> g_lastZipResult;
extern std::atomic<ZipResult> g_lastUnzipResult;
