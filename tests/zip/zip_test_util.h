#pragma once

// Helpers for the zip tests: the fixture and the archives our writer builds, our encoder over
// strings, zlib as the oracle, small byte readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

#include "tests/support/test_support.h"
#include "zip/deflate.h"
#include "zip/zip.h"

namespace ziptest {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

using Entries = std::vector<std::pair<std::string, std::string>>;

// The zip tests' fixture: a folder of their own, and local time at UTC+8 without daylight saving
// (DOS times in archives are local).
class ZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "CST-8", 1);
        tzset();
    }

    TempDir m_dir;
};

// A memory archive of what `fill` adds to the handle, as bytes.
template <typename Fill> std::string MemoryArchive(Fill fill, uint32_t size = 1 << 24) {
    ZipHandle* h = ZipCreateBuffer(nullptr, size);
    EXPECT_NE(h, nullptr);
    if (!h)
        return {};
    fill(h);
    void* data = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(ZipGetMemory(h, &data, &length), ZipOk);
    std::string bytes(static_cast<const char*>(data), length);
    EXPECT_EQ(ZipClose(h), ZipOk);
    return bytes;
}

// Adds (name, data) entries; a name ending in "/" is a folder entry.
inline void AddEntries(ZipHandle* h, const Entries& entries) {
    for (const auto& [name, data] : entries) {
        if (!name.empty() && name.back() == '/')
            EXPECT_EQ(ZipAddDirectory(h, name), ZipOk) << name;
        else
            EXPECT_EQ(ZipAddBuffer(h, name, data.data(), static_cast<uint32_t>(data.size())), ZipOk)
                << name;
    }
}

// An archive of (name, data) entries written by our writer, in memory or into a file.
inline std::string MemoryArchive(const Entries& entries) {
    return MemoryArchive([&entries](ZipHandle* h) { AddEntries(h, entries); });
}
inline void FileArchive(const fs::path& path, const Entries& entries) {
    ZipHandle* h = ZipCreateFile(path.string());
    ASSERT_NE(h, nullptr) << path;
    AddEntries(h, entries);
    ASSERT_EQ(ZipClose(h), ZipOk) << path;
}

struct StringSource {
    const std::string* in;
    size_t pos = 0;
    std::string out;
    size_t maxRead = SIZE_MAX; // to exercise short reads
};

inline long ReadString(void* ctx, uint8_t* buffer, size_t n) {
    auto* s = static_cast<StringSource*>(ctx);
    size_t take = std::min({n, s->in->size() - s->pos, s->maxRead});
    std::copy(s->in->data() + s->pos, s->in->data() + s->pos + take, buffer);
    s->pos += take;
    return static_cast<long>(take);
}

inline bool AppendString(void* ctx, const uint8_t* data, size_t n) {
    static_cast<StringSource*>(ctx)->out.append(reinterpret_cast<const char*>(data), n);
    return true;
}

// Our encoder's raw deflate output for `in`.
inline std::string Deflate(const std::string& in, size_t maxRead = SIZE_MAX) {
    static ZipDeflateState state;
    StringSource s{&in, 0, {}};
    s.maxRead = maxRead;
    uint8_t out[0x4000];
    if (!state.Compress(ReadString, AppendString, &s, out, sizeof out))
        return "<failed>";
    return s.out;
}

// zlib's raw inflate; "<error N>" when the stream is bad or does not end.
inline std::string Inflate(const std::string& in, size_t expected) {
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    std::string out(expected + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int r = inflate(&z, Z_FINISH);
    size_t produced = out.size() - z.avail_out;
    size_t leftover = z.avail_in;
    inflateEnd(&z);
    if (r != Z_STREAM_END)
        return "<error " + std::to_string(r) + ">";
    if (leftover != 0)
        return "<trailing bytes>";
    out.resize(produced);
    return out;
}

// zlib's own raw deflate at `level` (8 by default, the peer our sizes are held against).
inline std::string ZlibDeflate8(const std::string& in, int level = 8) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, in.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

inline std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Text-like input: words from a small vocabulary with some structure, deterministic.
inline std::string TextCorpus(size_t n, unsigned seed = 7) {
    static const char* words[] = {"local",  "function",  "end",       "if",  "then", "else",
                                  "return", "touchDown", "mSleep",    "for", "do",   "while",
                                  "nil",    "true",      "false",     "x",   "y",    "i",
                                  "=",      "==",        "(",         ")",   ",",    "\n",
                                  "\t",     "sysLog",    "\"hello\"", "100", "2000", "table.insert",
                                  "--"};
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(n + 32);
    while (s.size() < n) {
        s += words[rng() % (sizeof words / sizeof *words)];
        s += rng() % 4 ? " " : "";
        if (rng() % 97 == 0)
            s += std::to_string(rng());
    }
    s.resize(n);
    return s;
}

// Script-like lines (touch coordinates, sleeps, colour searches) with varying numbers.
inline std::string ScriptCorpus(size_t n, unsigned seed = 3) {
    static const char* lines[] = {
        "touchDown(%d, %d, %d)\n",
        "mSleep(%d)\n",
        "touchUp(%d, %d, %d)\n",
        "local x, y = findColorInRegionFuzzy(0x%06x, %d, 0, 0, 1080, 1920)\n",
        "if x > -1 then\n",
        "end\n",
        "sysLog(\"step %d done\")\n",
        "for i = 1, %d do\n",
        "    touchMove(1, %d, %d)\n",
        "-- retry %d\n"};
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(n + 128);
    char buf[128];
    while (s.size() < n) {
        const char* format = lines[rng() % (sizeof lines / sizeof *lines)];
        int a = static_cast<int>(rng() % 1080), b = static_cast<int>(rng() % 1920);
        int c = static_cast<int>(rng() % 100);
        snprintf(buf, sizeof buf, format, a, b, c);
        s += buf;
    }
    s.resize(n);
    return s;
}

inline uint16_t Get16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1])
                                                                   << 8);
}
inline uint32_t Get32(const std::string& s, size_t at) {
    return Get16(s, at) | static_cast<uint32_t>(Get16(s, at + 2)) << 16;
}

inline void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// An entry of a hand-built archive; its sizes and CRC are declared alike in both headers.
struct HandEntry {
    std::string name;
    std::string payload; // the bytes as stored (already deflated for method 8)
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t compSize = 0;
    uint32_t uncSize = 0;
    uint16_t flags = 0;
    int sharesWith = -1; // no local header of its own: the directory points at that entry's
};

// A stored entry whose declared sizes and CRC are those of `data`.
inline HandEntry StoredEntry(const std::string& name, const std::string& data) {
    uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    auto size = static_cast<uint32_t>(data.size());
    return {name, data, 0, crc, size, size};
}

// Local headers and data in order, then the central directory and the end record.
inline std::string HandZip(const std::vector<HandEntry>& entries) {
    std::string zip;
    std::vector<uint32_t> offsets;
    auto fields = [](std::string& h, const HandEntry& e) {
        Put16(h, 20);
        Put16(h, e.flags);
        Put16(h, e.method);
        Put32(h, 0x21000000); // 1996-08-00
        Put32(h, e.crc);
        Put32(h, e.compSize);
        Put32(h, e.uncSize);
        Put16(h, static_cast<uint32_t>(e.name.size()));
        Put16(h, 0);
    };
    for (const HandEntry& e : entries) {
        if (e.sharesWith >= 0) {
            offsets.push_back(offsets[static_cast<size_t>(e.sharesWith)]);
            continue;
        }
        offsets.push_back(static_cast<uint32_t>(zip.size()));
        Put32(zip, 0x04034b50);
        fields(zip, e);
        zip += e.name + e.payload;
    }
    size_t cd = zip.size();
    for (size_t i = 0; i < entries.size(); i++) {
        Put32(zip, 0x02014b50);
        Put16(zip, 0x0314); // Unix
        fields(zip, entries[i]);
        Put16(zip, 0);
        Put16(zip, 0);
        Put16(zip, 0);
        Put32(zip, 0x81A40000); // regular file, rw-r--r--
        Put32(zip, offsets[i]);
        zip += entries[i].name;
    }
    size_t cdSize = zip.size() - cd;
    Put32(zip, 0x06054b50);
    Put32(zip, 0);
    Put16(zip, static_cast<uint32_t>(entries.size()));
    Put16(zip, static_cast<uint32_t>(entries.size()));
    Put32(zip, static_cast<uint32_t>(cdSize));
    Put32(zip, static_cast<uint32_t>(cd));
    Put16(zip, 0);
    return zip;
}

} // namespace ziptest
