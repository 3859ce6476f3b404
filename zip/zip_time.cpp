#include "zip/zip_time.h"

#include <algorithm>

namespace {

constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;
constexpr int64_t kTicksPerSecond = 10000000;

} // namespace

ZipFileTime ZipFileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
    int64_t ticks = seconds * kTicksPerSecond + nanoseconds / 100 + kUnixEpochAsFileTime;
    return ticks < 0 ? 0 : static_cast<ZipFileTime>(ticks);
}

timespec ZipUnixFromFileTime(ZipFileTime time) {
    int64_t ticks = static_cast<int64_t>(time) - kUnixEpochAsFileTime;
    int64_t seconds = ticks / kTicksPerSecond;
    int64_t rest = ticks % kTicksPerSecond;
    if (rest < 0) {
        rest += kTicksPerSecond;
        seconds--;
    }
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>(rest * 100);
    return ts;
}

ZipFileTime ZipFileTimeNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ZipFileTimeFromUnix(ts.tv_sec, ts.tv_nsec);
}

uint32_t ZipDosDateTimeFromUnix(int64_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    tm local{};
    if (!localtime_r(&t, &local))
        return (1u << 5 | 1u) << 16; // 1980-01-01 00:00
    int year = local.tm_year + 1900;
    if (year < 1980)
        return (1u << 5 | 1u) << 16;
    if (year > 2107)
        return ((127u << 9) | (12u << 5) | 31u) << 16 | (23u << 11) | (59u << 5) | 29u;
    uint32_t date =
        static_cast<uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 |
                                          std::min(local.tm_sec, 59) / 2);
    return date << 16 | time;
}

ZipFileTime ZipFileTimeFromDos(uint32_t dosDateTime) {
    uint32_t date = dosDateTime >> 16;
    uint32_t time = dosDateTime & 0xFFFF;
    tm local{};
    local.tm_year = static_cast<int>((date >> 9) + 1980 - 1900);
    local.tm_mon = static_cast<int>(((date >> 5) & 0x0F)) - 1;
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_hour = static_cast<int>(time >> 11);
    local.tm_min = static_cast<int>((time >> 5) & 0x3F);
    local.tm_sec = static_cast<int>((time & 0x1F) * 2);
    local.tm_isdst = -1;
    time_t t = mktime(&local);
    if (t == static_cast<time_t>(-1))
        return 0;
    return ZipFileTimeFromUnix(t);
}

uint32_t ZipUtSeconds(ZipFileTime time) {
    int64_t seconds = ZipUnixFromFileTime(time).tv_sec;
    return static_cast<uint32_t>(std::clamp<int64_t>(seconds, 0, 0xFFFFFFFFLL));
}
