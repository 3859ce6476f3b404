// The zip reader over arbitrary bytes: open, describe every entry (from the central directory
// alone and in full), extract each to memory in pieces and to a descriptor, and copy each in its
// compressed form into a new memory archive, under its own name or another.

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "zip/zip.h"
#include "zip/zip_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ZipHandle* h = UnzipOpenBuffer(data, size);
    if (!h)
        return 0;
    ZipEntry e;
    if (UnzipGetItem(h, -1, &e) == ZipOk) {
        int count = e.index < 64 ? e.index : 64;
        std::vector<uint8_t> buffer(4096);
        // Room for every entry's compressed bytes (no more than the input) and its headers.
        ZipHandle* copy = ZipCreateBuffer(nullptr, static_cast<uint32_t>(size + 64 * 640 + 4096));
        for (int i = 0; i < count; i++) {
            ZipDescribeCentral(h, i, &e);
            if (UnzipGetItem(h, i, &e) != ZipOk)
                continue;
            // Memory extraction in 4 KB pieces, at most 16 MB per entry.
            for (int piece = 0; piece < 4096; piece++) {
                if (UnzipItem(h, i, buffer.data(), static_cast<uint32_t>(buffer.size())) !=
                    ZipErrMoreData)
                    break;
            }
            UnzipItemToHandle(h, i, devNull);
            // Under its own name byte for byte, or renamed.
            const ZipName rename{e.name[0] ? e.name : "x", false, e.utf8};
            ZipCopyEntry(h, i, copy, i % 2 ? nullptr : &rename);
        }
        ZipClose(copy);
        UnzipGetItem(h, count, &e);
        UnzipGetItem(h, -2, &e);
    }
    UnzipClose(h);
    return 0;
}
