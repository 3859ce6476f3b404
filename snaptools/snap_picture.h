#pragma once

// Pictures of the screen tools: 32-bit blue-green-red pixels (BgrImage) made from image files
// and wx images, and back again for drawing.

#include <cstdint>
#include <string>

#include <wx/image.h>

#include "snaptools/core/bgr_pixels.h"

// Why a picture was not loaded; the file's path follows each on a line of its own, so that a
// long path never breaks the reason's line. The size text takes the picture's width and height,
// then the largest side and pixel count the tools hold.
inline constexpr char kPictureUnreadable[] = "无法读取图片文件:\n";
inline constexpr char kPictureUnknownFormat[] =
    "不是可以载入的图片格式(PNG、JPEG、GIF、BMP、TIFF、PNM、PCX):\n";
inline constexpr char kPictureNoSize[] = "图片文件已损坏，读不出图片尺寸:\n";
inline constexpr char kPictureTooLarge[] =
    "图片尺寸过大(%lldx%lld)，最大支持%dx%d且不超过%lld像素:\n";
inline constexpr char kPictureUndecodable[] = "图片文件已损坏，无法解码:\n";
// A GIF frame (width, height at left, top) that does not lie on its picture (width, height).
inline constexpr char kPictureFrameOutside[] =
    "图片文件已损坏，其中的图像(%lldx%lld，位于%lld,%lld)超出了图片的尺寸(%lldx%lld):\n";

// The colour of a pick outside the picture.
constexpr uint32_t kInvalidColor = 0xFFFFFFFF;

// Why a picture file cannot be loaded, found before anything is decoded (unreadable, not a
// picture format the tools take, no size, too large; for a GIF also its first frame, the one
// decoded: too large, or not on the picture); empty when it may be decoded.
std::string PictureFileProblem(const std::string& path);
// Decodes an image file (PNG, JPEG, GIF, BMP, TIFF, PNM, PCX) into 32-bit pixels, refusing
// too-large pictures before decoding. False with the reason, a message for the user, in *why.
bool LoadPictureFile(const std::string& path, BgrImage* out, std::string* why = nullptr);

bool WxImageToPixels(const wxImage& image, BgrImage* out);
wxImage PixelsToWxImage(const BgrImage& pixels);

// The pixel's colour as 0x00BBGGRR, kInvalidColor outside the picture.
uint32_t PictureColorAt(const BgrImage& pixels, int x, int y);
