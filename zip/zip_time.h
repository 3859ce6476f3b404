#pragma once

// Conversions between the times an archive holds (DOS local date-time, "UT" seconds since 1970)
// and FILETIME values (100 ns since 1601 UTC).

#include <cstdint>
#include <ctime>

#include "zip/zip.h"

ZipFileTime ZipFileTimeFromUnix(int64_t seconds, int64_t nanoseconds = 0);
timespec ZipUnixFromFileTime(ZipFileTime time);
ZipFileTime ZipFileTimeNow();

// Date in the high 16 bits, time in the low 16 bits, local time; years clamped to 1980..2107.
uint32_t ZipDosDateTimeFromUnix(int64_t seconds);
// A DOS date-time read as local time.
ZipFileTime ZipFileTimeFromDos(uint32_t dosDateTime);

// Seconds since 1970 as the "UT" field holds them (clamped to 32 bits).
uint32_t ZipUtSeconds(ZipFileTime time);
