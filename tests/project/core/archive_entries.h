#pragma once

// Archives for the project tests: a resource package written from a list of entries, and an
// archive read back entry by entry with our own reader.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "zip/zip.h"

namespace project_test {

struct RawEntry {
    std::string name; // as stored (GBK for Chinese names)
    std::string data;
    bool folder = false;
};

// Writes the entries, in order, as a new archive at path.
inline void WritePackage(const std::filesystem::path& path, const std::vector<RawEntry>& entries) {
    ZipHandle* zip = ZipCreateFile(path.string());
    ASSERT_NE(zip, nullptr);
    for (const RawEntry& e : entries) {
        if (e.folder)
            ASSERT_EQ(ZipAddDirectory(zip, e.name), ZipOk) << e.name;
        else
            ASSERT_EQ(ZipAddBuffer(zip, e.name, e.data.data(), uint32_t(e.data.size())), ZipOk);
    }
    ASSERT_EQ(ZipClose(zip), ZipOk);
}

// Calls entry(item, data) for every entry of the archive, in order; nothing when it does not
// open. A failed read of an entry's data fails the test.
template <typename EntryFn> void ForEachArchiveEntry(const std::string& path, EntryFn entry) {
    ZipHandle* zip = UnzipOpen(path);
    if (!zip)
        return;
    ZipEntry item;
    UnzipGetItem(zip, -1, &item);
    int count = item.index;
    for (int i = 0; i < count; ++i) {
        UnzipGetItem(zip, i, &item);
        std::string data(item.unc_size, '\0');
        if (!data.empty()) {
            EXPECT_EQ(UnzipItem(zip, i, data.data(), item.unc_size), ZipOk) << item.name;
        }
        entry(item, std::move(data));
    }
    UnzipClose(zip);
}

} // namespace project_test
