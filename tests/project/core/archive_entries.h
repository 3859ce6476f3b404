#pragma once

// Reads an archive back with our own reader, entry by entry, for the packer's and the publish
// build's tests.

#include <gtest/gtest.h>

#include <string>

#include "zip/zip.h"

namespace project_test {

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
