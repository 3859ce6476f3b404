#include "editor/core/gbk_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/atomic_file.h"
#include "base/gbk.h"

namespace {

constexpr size_t kPieceBytes = 256 * 1024;

std::string SystemError(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Closes the descriptor on every path out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads the file in pieces, handing each to `piece`; false (with *error) when it cannot be read.
// `piece` returns false to stop early.
bool ReadPieces(const std::string& path, const std::function<bool(std::string_view)>& piece,
                std::string* error) {
    Fd file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) {
        *error = SystemError("cannot open", path);
        return false;
    }
    std::string buffer(kPieceBytes, '\0');
    while (true) {
        ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = SystemError("cannot read", path);
            return false;
        }
        if (n == 0 || !piece(std::string_view(buffer.data(), static_cast<size_t>(n))))
            return true;
    }
}

} // namespace

size_t GbkSafePrefix(std::string_view gbk) {
    for (size_t i = gbk.size(); i > 0; --i)
        if (static_cast<unsigned char>(gbk[i - 1]) < 0x40)
            return i;
    return 0;
}

size_t Utf8SafePrefix(std::string_view utf8) {
    for (size_t i = utf8.size(); i > 0; --i)
        if ((static_cast<unsigned char>(utf8[i - 1]) & 0xC0) != 0x80)
            return i - 1;
    return 0;
}

bool ReadGbkFileAsUtf8(const std::string& path, const std::function<void(std::string_view)>& sink,
                       std::string* error) {
    std::string pending; // bytes read but not yet converted
    auto convert = [&](std::string_view piece) {
        pending.append(piece);
        size_t safe = GbkSafePrefix(pending);
        if (safe > 0) { // else no boundary yet: keep collecting
            sink(GbkToUtf8Lossless(std::string_view(pending).substr(0, safe)));
            pending.erase(0, safe);
        }
        return true;
    };
    if (!ReadPieces(path, convert, error))
        return false;
    if (!pending.empty())
        sink(GbkToUtf8Lossless(pending));
    return true;
}

namespace {

// Streams the text through the one atomic writer, converted piece by piece by `convert`.
bool WriteConverted(const std::string& target, std::string_view prefix, std::string_view utf8,
                    std::string (*convert)(std::string_view), std::string* error) {
    AtomicFile file(target);
    file.Write(prefix);
    while (file.ok() && !utf8.empty()) {
        size_t take = utf8.size();
        if (take > kPieceBytes) {
            take = Utf8SafePrefix(utf8.substr(0, kPieceBytes + 1));
            if (take == 0)
                take = kPieceBytes; // no character starts here: malformed, converted byte-wise
        }
        std::string_view piece = utf8.substr(0, take);
        if (convert)
            file.Write(convert(piece));
        else
            file.Write(piece);
        utf8.remove_prefix(take);
    }
    if (file.Commit())
        return true;
    *error = file.error();
    return false;
}

std::string ToGbk(std::string_view utf8) {
    return Utf8ToGbkLossless(utf8);
}
} // namespace

bool WriteUtf8AsGbkFile(const std::string& target, std::string_view utf8, std::string* error) {
    return WriteConverted(target, {}, utf8, ToGbk, error);
}

bool ReadScriptFileAsUtf8(const std::string& path,
                          const std::function<void(std::string_view)>& sink,
                          ScriptEncoding* encoding, std::string* error) {
    // First pass: decide. GBK text usually gives itself away at its first Chinese character.
    std::string head;
    Utf8Scan scan;
    bool read = ReadPieces(
        path,
        [&](std::string_view piece) {
            if (head.size() < kUtf8Bom.size())
                head.append(piece.substr(0, kUtf8Bom.size() - head.size()));
            if (head.substr(0, kUtf8Bom.size()) == kUtf8Bom)
                return false; // the mark decides alone
            scan.Feed(piece);
            return !scan.Failed();
        },
        error);
    if (!read)
        return false;
    *encoding = DecideScriptEncoding(head, scan);
    if (*encoding == ScriptEncoding::kGbk)
        return ReadGbkFileAsUtf8(path, sink, error);
    // Second pass: UTF-8 as it is, the mark left out, pieces ending on character boundaries.
    size_t skip = *encoding == ScriptEncoding::kUtf8Bom ? kUtf8Bom.size() : 0;
    std::string pending;
    read = ReadPieces(
        path,
        [&](std::string_view piece) {
            size_t drop = std::min(skip, piece.size());
            piece.remove_prefix(drop);
            skip -= drop;
            pending.append(piece);
            size_t safe = Utf8SafePrefix(pending);
            if (safe > 0) {
                sink(std::string_view(pending).substr(0, safe));
                pending.erase(0, safe);
            }
            return true;
        },
        error);
    if (read && !pending.empty())
        sink(pending);
    return read;
}

bool WriteUtf8ScriptFile(const std::string& path, std::string_view utf8, ScriptEncoding encoding,
                         std::string* error) {
    switch (encoding) {
    case ScriptEncoding::kUtf8:
        return WriteConverted(path, {}, utf8, nullptr, error);
    case ScriptEncoding::kUtf8Bom:
        return WriteConverted(path, kUtf8Bom, utf8, nullptr, error);
    case ScriptEncoding::kGbk:
        break;
    }
    return WriteUtf8AsGbkFile(path, utf8, error);
}
