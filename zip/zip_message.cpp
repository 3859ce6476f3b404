#include "zip/zip.h"

std::string FormatZipMessage(ZipResult code) {
    switch (code) {
    case ZipMessageOnly:
        return "but can be passed to FormatZipMessage";
    case ZipErrDupHandle:
        return "couldn't duplicate the handle";
    case ZipErrOpenFile:
        return "couldn't create/open the file";
    case ZipErrAlloc:
        return "failed to allocate some resource";
    case ZipErrWrite:
        return "a general error writing to the file";
    case ZipErrNotFound:
        return "couldn't find that file in the zip";
    case ZipErrMoreData:
        return "there's still more data to be unzipped";
    case ZipErrCorrupt:
        return "the zipfile is corrupt or not a zipfile";
    case ZipErrRead:
        return "a general error reading the file";
    case ZipErrCrc:
        return "the unzipped data failed its CRC check";
    case ZipErrTruncated:
        return "the compressed data ended before the entry's size";
    case ZipErrUnsafePath:
        return "the name would leave the base folder";
    case ZipErrTooLarge:
        return "more than 65535 entries or 4 GB, which zip can't hold";
    case ZipErrOverlap:
        return "invalid zip file with overlapped components (possible zip bomb)";
    case ZipMaskGeneral:
        return "gen mask";
    case ZipErrArgs:
        return "general mistake with the arguments";
    case ZipErrNotMemory:
        return "tried to ZipGetMemory, but that only works on mmap zipfiles, which yours wasn't";
    case ZipErrMemSize:
        return "the memory size is too small";
    case ZipErrFailed:
        return "the thing was already failed when you called this function";
    case ZipErrEnded:
        return "the zip creation has already been closed";
    case ZipErrSizeMismatch:
        return "the indicated input file size turned out mistaken";
    case ZipErrPartial:
        return "the file had already been partially unzipped";
    case ZipErrMode:
        return "tried to mix creating/opening a zip";
    case ZipMaskCaller:
        return "call er mask";
    case ZipErrNotInit:
        return "initialisation didn't work";
    case ZipErrSeek:
        return "trying to seek in an unseekable file";
    case ZipErrNoChange:
        return "changed its mind on storage, but not allowed";
    case ZipErrFlate:
        return "an internal error in the de/inflation code";
    case ZipMaskBug:
        return "bug mask";
    default:
        return "unknown error";
    }
}
