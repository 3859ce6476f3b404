#pragma once

// Picture files from elsewhere (a chosen file, a device's screenshot), decoded only after their
// size is known to be within the caller's limits: the size is read from the file's first bytes,
// and for a GIF from its first frame too, since decoders take every frame at its own size
// whatever the picture's screen says. Of a GIF only that first frame is ever decoded.

#include <cstdint>
#include <string>

#include <wx/image.h>

#include "platform/core/picture_header.h"

struct PictureLimits {
    long long maxSide;   // width and height
    long long maxPixels; // width times height
};

enum class PictureProblem {
    kNone,
    kUnreadable,    // the file cannot be read
    kUnknownFormat, // not PNG, JPEG, GIF, BMP, TIFF, PNM or PCX
    kNoSize,        // the format's size fields are missing or bad
    kTooLarge,      // beyond the limits (width and height say which size)
    kFrameOutside,  // a GIF's first frame does not lie on its picture (frame says where)
    kUndecodable,   // checked, but the decoder failed
};

struct PictureCheck {
    PictureProblem problem = PictureProblem::kNone;
    PictureFormat format = PictureFormat::kUnknown;
    long long width = 0; // the picture's size, or the size found too large
    long long height = 0;
    GifFirstFrame frame; // a GIF's first frame
};

// Whether a picture of this size keeps within the limits.
bool PictureFits(const PictureLimits& limits, long long width, long long height);

// Everything that can be known of the file before decoding it.
PictureCheck CheckPictureFile(const std::string& path, const PictureLimits& limits);

// CheckPictureFile, then the decoding of the file (of a GIF, its first frame only). False with
// the reason in *check (when given) when the file is refused or does not decode.
bool LoadPictureImage(const std::string& path, const PictureLimits& limits, wxImage* image,
                      PictureCheck* check = nullptr);
