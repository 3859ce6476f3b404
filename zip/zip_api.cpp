#include <new>

#include "zip/zip.h"
#include "zip/zip_copy.h"
#include "zip/zip_handle.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"

std::atomic<ZipResult> g_lastZipResult{ZipOk};
std::atomic<ZipResult> g_lastUnzipResult{ZipOk};

namespace {

ZipResult Track(std::atomic<ZipResult>* last, ZipResult r) {
    last->store(r, std::memory_order_relaxed);
    return r;
}

// The writer behind a handle, or the code for a missing handle or one of the other kind.
ZipResult WriterOf(ZipHandle* handle, ZipWriter** writer) {
    if (!handle)
        return ZipErrArgs;
    if (handle->kind != ZipHandleWriter || !handle->writer)
        return ZipErrMode;
    *writer = handle->writer;
    return ZipOk;
}

ZipResult ReaderOf(ZipHandle* handle, ZipReader** reader) {
    if (!handle)
        return ZipErrArgs;
    if (handle->kind != ZipHandleReader || !handle->reader)
        return ZipErrMode;
    *reader = handle->reader;
    return ZipOk;
}

ZipResult AddSource(ZipHandle* handle, const ZipName& name, const ZipSource& source) {
    ZipWriter* writer = nullptr;
    if (ZipResult r = WriterOf(handle, &writer); r != ZipOk)
        return Track(&g_lastZipResult, r);
    return Track(&g_lastZipResult, writer->Add(name, source));
}

ZipHandle* OpenReader(ZipResult (ZipReader::*open)(const std::string&), const std::string& path) {
    auto* reader = new (std::nothrow) ZipReader;
    if (!reader) {
        Track(&g_lastUnzipResult, ZipErrAlloc);
        return nullptr;
    }
    if (Track(&g_lastUnzipResult, (reader->*open)(path)) != ZipOk) {
        delete reader;
        return nullptr;
    }
    return new ZipHandle{ZipHandleReader, nullptr, reader};
}

} // namespace

ZipHandle* ZipCreate(const void* target, uint32_t length, int kind) {
    auto* writer = new (std::nothrow) ZipWriter;
    if (!writer) {
        Track(&g_lastZipResult, ZipErrAlloc);
        return nullptr;
    }
    if (Track(&g_lastZipResult, writer->Create(target, length, kind)) != ZipOk) {
        delete writer;
        return nullptr;
    }
    return new ZipHandle{ZipHandleWriter, writer, nullptr};
}

ZipHandle* ZipCreateFile(const std::string& path) {
    return ZipCreate(path.c_str(), 0, ZipTargetFile);
}

ZipHandle* ZipCreateBuffer(void* buffer, uint32_t length) {
    return ZipCreate(buffer, length, ZipTargetMemory);
}

ZipHandle* ZipCreateHandle(int fd) {
    return ZipCreate(&fd, 0, ZipTargetHandle);
}

ZipResult ZipAddFile(ZipHandle* handle, const std::string& name, const std::string& sourcePath) {
    return ZipAddFileNamed(handle, ZipName{name}, sourcePath);
}

ZipResult ZipAddFileNamed(ZipHandle* handle, const ZipName& name, const std::string& sourcePath) {
    ZipSource source;
    source.kind = ZipSource::File;
    source.path = sourcePath;
    ZipWriter* writer = nullptr;
    if (ZipResult r = WriterOf(handle, &writer); r != ZipOk)
        return Track(&g_lastZipResult, r);
    if (sourcePath.empty())
        return Track(&g_lastZipResult, ZipErrArgs);
    return Track(&g_lastZipResult, writer->Add(name, source));
}

ZipResult ZipAddBuffer(ZipHandle* handle, const std::string& name, const void* buffer,
                       uint32_t length) {
    ZipSource source;
    source.kind = ZipSource::Memory;
    source.data = static_cast<const uint8_t*>(buffer);
    source.length = length;
    return AddSource(handle, ZipName{name}, source);
}

ZipResult ZipAddHandle(ZipHandle* handle, const std::string& name, int fd) {
    ZipSource source;
    source.kind = ZipSource::Handle;
    source.fd = fd;
    return AddSource(handle, ZipName{name}, source);
}

ZipResult ZipAddDirectory(ZipHandle* handle, const std::string& name) {
    return ZipAddDirectoryNamed(handle, ZipName{name});
}

ZipResult ZipAddDirectoryNamed(ZipHandle* handle, const ZipName& name) {
    ZipSource source;
    source.kind = ZipSource::Folder;
    return AddSource(handle, name, source);
}

ZipResult ZipGetMemory(ZipHandle* handle, void** buffer, uint32_t* length) {
    ZipWriter* writer = nullptr;
    if (ZipResult r = WriterOf(handle, &writer); r != ZipOk)
        return Track(&g_lastZipResult, r);
    return Track(&g_lastZipResult, writer->GetMemory(buffer, length));
}

ZipResult ZipClose(ZipHandle* handle) {
    ZipWriter* writer = nullptr;
    if (ZipResult r = WriterOf(handle, &writer); r != ZipOk)
        return Track(&g_lastZipResult, r);
    ZipResult r = writer->Close();
    delete writer;
    delete handle;
    return Track(&g_lastZipResult, r);
}

ZipHandle* UnzipOpen(const std::string& path) {
    return OpenReader(&ZipReader::Open, path);
}

ZipHandle* UnzipOpenBuffer(const void* data, size_t length) {
    auto* reader = new (std::nothrow) ZipReader;
    if (!reader) {
        Track(&g_lastUnzipResult, ZipErrAlloc);
        return nullptr;
    }
    if (Track(&g_lastUnzipResult, reader->OpenMemory(data, length)) != ZipOk) {
        delete reader;
        return nullptr;
    }
    return new ZipHandle{ZipHandleReader, nullptr, reader};
}

ZipResult UnzipSetBaseDir(ZipHandle* handle, const std::string& folder) {
    ZipReader* reader = nullptr;
    if (ZipResult r = ReaderOf(handle, &reader); r != ZipOk)
        return Track(&g_lastUnzipResult, r);
    reader->SetBaseDir(folder);
    return Track(&g_lastUnzipResult, ZipOk);
}

ZipResult UnzipGetItem(ZipHandle* handle, int index, ZipEntry* entry) {
    ZipReader* reader = nullptr;
    if (ZipResult r = ReaderOf(handle, &reader); r != ZipOk)
        return Track(&g_lastUnzipResult, r);
    return Track(&g_lastUnzipResult, reader->GetItem(index, entry));
}

ZipResult UnzipItem(ZipHandle* handle, int index, const std::string& targetPath) {
    ZipReader* reader = nullptr;
    if (ZipResult r = ReaderOf(handle, &reader); r != ZipOk)
        return Track(&g_lastUnzipResult, r);
    return Track(&g_lastUnzipResult, reader->UnzipToFile(index, targetPath));
}

ZipResult UnzipItem(ZipHandle* handle, int index, void* buffer, uint32_t length) {
    ZipReader* reader = nullptr;
    if (ZipResult r = ReaderOf(handle, &reader); r != ZipOk)
        return Track(&g_lastUnzipResult, r);
    return Track(&g_lastUnzipResult, reader->UnzipToMemory(index, buffer, length));
}

ZipResult UnzipItemToHandle(ZipHandle* handle, int index, int fd) {
    ZipReader* reader = nullptr;
    if (ZipResult r = ReaderOf(handle, &reader); r != ZipOk)
        return Track(&g_lastUnzipResult, r);
    return Track(&g_lastUnzipResult, reader->UnzipToHandle(index, fd));
}

ZipResult UnzipClose(ZipHandle* handle) {
    ZipReader* reader = nullptr;
    if (ZipResult r = ReaderOf(handle, &reader); r != ZipOk)
        return Track(&g_lastUnzipResult, r);
    ZipResult r = reader->Close();
    delete reader;
    delete handle;
    return Track(&g_lastUnzipResult, r);
}

ZipResult ZipCloseHandle(ZipHandle* handle) {
    if (handle && handle->kind == ZipHandleWriter)
        return ZipClose(handle);
    return UnzipClose(handle);
}

ZipResult ZipDescribeCentral(ZipHandle* reader, int index, ZipEntry* entry) {
    ZipReader* from = nullptr;
    if (ZipResult r = ReaderOf(reader, &from); r != ZipOk)
        return r;
    return from->GetCentralItem(index, entry);
}

ZipResult ZipCopyEntry(ZipHandle* reader, int index, ZipHandle* writer, const ZipName* rename) {
    ZipReader* from = nullptr;
    ZipWriter* to = nullptr;
    if (ZipResult r = ReaderOf(reader, &from); r != ZipOk)
        return r;
    if (ZipResult r = WriterOf(writer, &to); r != ZipOk)
        return r;
    ZipRawEntry raw;
    if (ZipResult r = from->RawEntry(index, &raw); r != ZipOk)
        return r;
    const ZipName kept{raw.storedName, true, raw.utf8Name};
    return Track(&g_lastZipResult,
                 to->AddRaw(rename ? *rename : kept, raw, [from, index](const ZipRawSink& sink) {
                     return from->CopyCompressed(index, sink);
                 }));
}
