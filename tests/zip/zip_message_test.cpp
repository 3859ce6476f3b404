#include <gtest/gtest.h>

#include "zip/zip.h"

TEST(FormatZipMessage, EveryCodeHasItsText) {
    struct Case {
        ZipResult code;
        const char* text;
    } cases[] = {
        {0, "unknown error"},
        {0x1, "but can be passed to FormatZipMessage"},
        {0x100, "couldn't duplicate the handle"},
        {0x200, "couldn't create/open the file"},
        {0x300, "failed to allocate some resource"},
        {0x400, "a general error writing to the file"},
        {0x500, "couldn't find that file in the zip"},
        {0x600, "there's still more data to be unzipped"},
        {0x700, "the zipfile is corrupt or not a zipfile"},
        {0x800, "a general error reading the file"},
        {0x1000, "unknown error"},
        {0xFF00, "gen mask"},
        {0x10000, "general mistake with the arguments"},
        {0x20000,
         "tried to ZipGetMemory, but that only works on mmap zipfiles, which yours wasn't"},
        {0x30000, "the memory size is too small"},
        {0x40000, "the thing was already failed when you called this function"},
        {0x50000, "the zip creation has already been closed"},
        {0x60000, "the indicated input file size turned out mistaken"},
        {0x70000, "the file had already been partially unzipped"},
        {0x80000, "tried to mix creating/opening a zip"},
        {0xFF0000, "call er mask"},
        {0x1000000, "initialisation didn't work"},
        {0x2000000, "trying to seek in an unseekable file"},
        {0x4000000, "changed its mind on storage, but not allowed"},
        {0x5000000, "an internal error in the de/inflation code"},
        {0xFF000000, "bug mask"},
        {0x3000000, "unknown error"},
        {0x12345, "unknown error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatZipMessage(c.code), c.text) << std::hex << c.code;
    // The codes for damaged data and refused archives have texts of their own.
    for (ZipResult code : {ZipErrCrc, ZipErrTruncated, ZipErrUnsafePath, ZipErrTooLarge})
        EXPECT_NE(FormatZipMessage(code), "unknown error") << std::hex << code;
}
