#include "image/dib_formats.h"

#include <memory>
#include <new>

#include "image/dib_codecs.h"
#include "image/dib_image.h"

namespace {

// The codec's failure text becomes the image's.
bool Report(CDibImage& image, const DibCodec& codec, bool ok) {
    if (!ok && codec.LastError()[0] != '\0')
        image.SetLastError(codec.LastError());
    return ok;
}

// Runs a codec made for the image. A codec that could not be made fails with no text.
template <typename Codec> bool Run(CDibImage& image, CDibStream* stream, uint32_t) {
    std::unique_ptr<Codec> codec(new (std::nothrow) Codec(DibView(image)));
    return codec && Report(image, *codec, codec->Encode(stream));
}

// The JasPer family takes the id of the format it writes.
bool RunJasper(CDibImage& image, CDibStream* stream, uint32_t typeId) {
    std::unique_ptr<CDibImageJAS> codec(new (std::nothrow) CDibImageJAS(DibView(image)));
    return codec && Report(image, *codec, codec->Encode(stream, typeId));
}

// Formats that are known but never written.
template <const char* Refusal> bool Refuse(CDibImage& image, CDibStream* stream, uint32_t) {
    if (stream)
        image.SetLastError(Refusal);
    return false;
}

constexpr char kNoWmf[] = "Save WMF not supported";
constexpr char kNoRaw[] = "Save RAW not supported";
constexpr char kNoPsd[] = "Save PSD not supported";

// In the order the screen tools' chooser lists its formats.
const DibFormat kFormats[] = {
    {DIB_FORMAT_PNG, "png", Run<CDibImagePNG>, "PNG Files", 1},
    {DIB_FORMAT_BMP, "bmp", Run<CDibImageBMP>, "BMP Files", 0},
    {DIB_FORMAT_JPG, "jpg;jpeg;jpe;jfif", Run<CDibImageJPG>, nullptr, 2},
    {DIB_FORMAT_GIF, "gif", Run<CDibImageGIF>, nullptr, -1},
    {DIB_FORMAT_ICO, "ico", Run<CDibImageICO>, nullptr, -1},
    {DIB_FORMAT_TIF, "tif;tiff", Run<CDibImageTIF>, nullptr, -1},
    {DIB_FORMAT_TGA, "tga", Run<CDibImageTGA>, nullptr, -1},
    {DIB_FORMAT_PCX, "pcx", Run<CDibImagePCX>, nullptr, -1},
    {DIB_FORMAT_WBMP, "wbmp", Run<CDibImageWBMP>, nullptr, -1},
    {DIB_FORMAT_WMF, "wmf;emf", Refuse<kNoWmf>, nullptr, -1},
    {DIB_FORMAT_JP2, "jp2", RunJasper, nullptr, -1},
    {DIB_FORMAT_JPC, "jpc;j2k", RunJasper, nullptr, -1},
    {DIB_FORMAT_PGX, "pgx", RunJasper, nullptr, -1},
    {DIB_FORMAT_PNM, "pnm;ppm;pgm;pbm", RunJasper, nullptr, -1},
    {DIB_FORMAT_RAS, "ras", RunJasper, nullptr, -1},
    {DIB_FORMAT_MNG, "mng", Run<CDibImageMNG>, nullptr, -1},
    {DIB_FORMAT_SKA, "ska", Run<CDibImageSKA>, nullptr, -1},
    {DIB_FORMAT_RAW, "raw", Refuse<kNoRaw>, nullptr, -1},
    {DIB_FORMAT_PSD, "psd", Refuse<kNoPsd>, nullptr, -1},
};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `extension` (any case) is one of the ";"-separated lower-case `list`.
bool ListHas(std::string_view list, std::string_view extension) {
    while (!list.empty()) {
        size_t end = list.find(';');
        std::string_view item = list.substr(0, end);
        if (item.size() == extension.size()) {
            bool same = true;
            for (size_t i = 0; i < item.size() && same; i++)
                same = item[i] == Lower(extension[i]);
            if (same)
                return true;
        }
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    return false;
}

} // namespace

const DibFormat* DibFormatById(uint32_t id) {
    for (const DibFormat& format : kFormats) {
        if (format.id == id)
            return &format;
    }
    return nullptr;
}

const DibFormat* DibFormatOfPath(std::string_view path) {
    size_t dot = path.rfind('.');
    size_t slash = path.find_last_of("/\\");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return nullptr;
    std::string_view extension = path.substr(dot + 1);
    for (const DibFormat& format : kFormats) {
        if (ListHas(format.extensions, extension))
            return &format;
    }
    return nullptr;
}

const DibFormat& DibSnapshotFormat(int snapshotFormat) {
    const DibFormat* bmp = nullptr;
    for (const DibFormat& format : kFormats) {
        if (format.snapshotFormat == snapshotFormat && snapshotFormat >= 0)
            return format;
        if (format.id == DIB_FORMAT_BMP)
            bmp = &format;
    }
    return *bmp;
}

int DibSnapshotFormatOfPath(std::string_view path) {
    const DibFormat* format = DibFormatOfPath(path);
    if (format && format->snapshotFormat >= 0)
        return format->snapshotFormat;
    return DibFormatById(DIB_FORMAT_BMP)->snapshotFormat;
}

std::string DibScreenToolsFilter() {
    std::string filter;
    for (const DibFormat& format : kFormats) {
        if (!format.chooserName)
            continue;
        std::string patterns;
        for (std::string_view list = format.extensions; !list.empty();) {
            size_t end = list.find(';');
            patterns += (patterns.empty() ? "*." : ";*.") + std::string(list.substr(0, end));
            list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        }
        if (!filter.empty())
            filter += '|';
        filter += std::string(format.chooserName) + " (" + patterns + ")|" + patterns;
    }
    return filter;
}
