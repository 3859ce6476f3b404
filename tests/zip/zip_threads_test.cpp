// The zip library used from two threads at once, as the program does when a run packs on a
// device worker while publishing packs on its own. The ThreadSanitizer pass of `make test`
// reports any state the operations share unguarded.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/zip/zip_test_util.h"
#include "zip/zip.h"

namespace {

// Writes an archive of a few entries into memory and reads every entry back; true when all of
// it round-trips.
bool PackAndReadBack(int seed) {
    std::vector<std::string> data;
    for (int i = 0; i < 4; ++i)
        data.push_back(std::string(2000 + 97 * i, static_cast<char>('a' + (seed + i) % 26)) +
                       std::to_string(seed * 31 + i));
    ziptest::Entries entries;
    for (size_t i = 0; i < data.size(); ++i)
        entries.emplace_back("res/" + std::to_string(i) + ".txt", data[i]);
    const std::string archive = ziptest::MemoryArchive(entries);

    ZipHandle* reader = UnzipOpenBuffer(archive.data(), archive.size());
    if (!reader)
        return false;
    bool same = true;
    for (size_t i = 0; i < data.size(); ++i) {
        ZipEntry entry;
        std::string out(data[i].size(), '\0');
        same = same && UnzipGetItem(reader, static_cast<int>(i), &entry) == ZipOk &&
               UnzipItem(reader, static_cast<int>(i), out.data(),
                         static_cast<uint32_t>(out.size())) == ZipOk &&
               out == data[i];
    }
    return UnzipClose(reader) == ZipOk && same;
}

TEST(ZipThreads, TwoThreadsPackAndReadAtOnce) {
    bool results[2] = {false, false};
    auto work = [&results](int which) {
        bool all = true;
        for (int round = 0; round < 20; ++round)
            all = PackAndReadBack(which * 100 + round) && all;
        results[which] = all;
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
}

} // namespace
