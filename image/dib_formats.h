#pragma once

// The one table of the formats the image library knows: each format's id, the file extensions
// that name it, and its encoder. CDibImage::Encode, the snapshot saver, the mapping from a file
// name to a format and the screen tools' file chooser all read it.

#include <cstdint>
#include <string>
#include <string_view>

class CDibImage;
class CDibStream;

// Writes the image to the stream in the format `typeId`; on failure the image's last error says
// why. A format that is only refused sets its refusal.
using DibEncodeFn = bool (*)(CDibImage& image, CDibStream* stream, uint32_t typeId);

struct DibFormat {
    uint32_t id;            // DibImageType
    const char* extensions; // lower case, without the dot, ";" between: "tif;tiff"
    DibEncodeFn encode;
    const char* chooserName; // offered by the screen tools' file chooser under this name; or null
    int snapshotFormat;      // the number SaveBitmapAsImage takes for it; -1 when it writes no such
};

// The format with this id, or null.
const DibFormat* DibFormatById(uint32_t id);
// The format the extension of `path` names, whatever its letter case ("SHOT.PNG" is a PNG), or
// null.
const DibFormat* DibFormatOfPath(std::string_view path);
// The format SaveBitmapAsImage writes for the number it is given: PNG for 1, JPEG for 2, BMP for
// any other.
const DibFormat& DibSnapshotFormat(int snapshotFormat);
// The number SaveBitmapAsImage takes to write the format `path` names; that of BMP when the path
// names none it writes.
int DibSnapshotFormatOfPath(std::string_view path);
// The file chooser's filter of the formats the screen tools offer, in the table's order:
// "PNG Files (*.png)|*.png|BMP Files (*.bmp)|*.bmp".
std::string DibScreenToolsFilter();
