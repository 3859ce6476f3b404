#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image/dib_codecs.h"
#include "image/dib_image.h"
#include "tests/image/image_test_util.h"
#include "tests/support/test_support.h"

using namespace image_test;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

enum Mode : uint32_t { kLzw = 0, kUncompressed = 1, kRle = 2 };

Rgba DecodeGif(const std::string& bytes, int frame = 0) {
    TempDir dir;
    std::string path = (dir / "x.gif").string();
    WriteFileBytes(path, bytes);
    Rgba r;
    std::string source = path + "[" + std::to_string(frame) + "]";
    std::string dims =
        testing_support::CommandOutput("identify -format '%w %h\\n' '" + source + "' 2>/dev/null");
    if (std::sscanf(dims.c_str(), "%u %u", &r.width, &r.height) != 2)
        return Rgba{};
    std::string px = testing_support::CommandOutput("/usr/bin/convert '" + source +
                                                    "' -depth 8 rgba:- 2>/dev/null");
    r.pixels.assign(px.begin(), px.end());
    return r;
}

int FrameCount(const std::string& bytes) {
    TempDir dir;
    std::string path = (dir / "x.gif").string();
    WriteFileBytes(path, bytes);
    return std::stoi("0" +
                     testing_support::CommandOutput("identify '" + path + "' 2>/dev/null | wc -l"));
}

// Sub-block lengths of the first image's data, which follows the code-size byte at `at`.
std::vector<int> BlockLengths(const std::string& bytes, size_t at) {
    std::vector<int> lengths;
    size_t i = at + 1;
    while (i < bytes.size() && bytes[i] != 0) {
        int n = uint8_t(bytes[i]);
        lengths.push_back(n);
        i += 1 + n;
    }
    return lengths;
}

// Palette pictures that exercise the coders: noise fills the LZW table; runs suit RLE.
void FillPattern(CDibImage& image, uint32_t w, uint32_t h, uint32_t bits, int pattern) {
    FillPalette(image, w, h, bits);
    std::mt19937 rng(7);
    uint32_t entries = image.PaletteCount();
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
            uint32_t v;
            switch (pattern) {
            case 0:
                v = rng() % entries;
                break; // noise
            case 1:
                v = (x / (1 + y % 40) + y / 3) % entries;
                break; // runs of many lengths
            default:
                v = (rng() % 50 == 0) ? rng() % entries : 3 % entries;
                break; // long runs
            }
            image.SetPixelIndexAt(x, y, static_cast<uint8_t>(v));
        }
}

void ExpectSamePicture(const Rgba& decoded, const CDibImage& image, const std::string& what) {
    ASSERT_EQ(decoded.width, image.Width()) << what;
    ASSERT_EQ(decoded.height, image.Height()) << what;
    ASSERT_EQ(decoded.pixels.size(), size_t(image.Width()) * image.Height() * 4) << what;
    for (uint32_t ty = 0; ty < image.Height(); ty++)
        for (uint32_t x = 0; x < image.Width(); x++) {
            RGBQUAD c = image.PixelColorAt(x, image.Height() - 1 - ty, false);
            ASSERT_EQ(decoded.At(x, ty) >> 8, Rgb(c)) << what << " at " << x << "," << ty;
        }
}

} // namespace

TEST(GifEncoder, EveryModeDepthAndPatternDecodes) {
    for (uint32_t mode : {kLzw, kUncompressed, kRle})
        for (uint32_t bits : {1u, 4u, 8u})
            for (int pattern : {0, 1, 2}) {
                CDibImage image;
                FillPattern(image, 211, 97, bits, pattern); // > 4096 codes in every mode
                image.SetCodecOption(DIB_FORMAT_GIF, mode);
                bool ok = false;
                std::string bytes = EncodeToString(image, DIB_FORMAT_GIF, &ok);
                ASSERT_TRUE(ok) << image.LastError();
                std::string what = "mode " + std::to_string(mode) + " bits " +
                                   std::to_string(bits) + " pattern " + std::to_string(pattern);
                ExpectSamePicture(DecodeGif(bytes), image, what);
                size_t codeSizeAt = 13 + 3 * image.PaletteCount() + 8 + 10;
                EXPECT_EQ(uint8_t(bytes[codeSizeAt]), bits < 2 ? 2 : bits) << what;
                int limit = mode == kRle ? 255 : 254;
                for (int n : BlockLengths(bytes, codeSizeAt))
                    ASSERT_LE(n, limit) << what;
            }
}

TEST(GifEncoder, HeaderAndOnePixelCodes) {
    CDibImage image;
    image.Create(1, 1, 1, 1);
    image.SetPaletteEntry(1, RGBQUAD{255, 255, 255, 0});
    image.SetPixelIndexAt(0, 0, 1);
    image.Info().dwFrameDelay = 0x1234;
    image.SetTransparentIndex(1);
    std::string bytes = EncodeToString(image, DIB_FORMAT_GIF);
    const unsigned char expected[] = {
        'G',  'I',  'F',  '8', '9',  'a',  1, 0, 1, 0, 0x80, 0, 0, // screen, 2-entry table
        0,    0,    0,    255, 255,  255,                          // table
        0x21, 0xF9, 4,    1,   0x34, 0x12, 1, 0,                   // graphic control
        ',',  0,    0,    0,   0,    1,    0, 1, 0, 0,             // descriptor
        2,                                                         // initial code size
        2,    0x4C, 0x01, // clear 4, pixel 1, end 5 in 3-bit codes, lowest bits first
        0,    ';'};
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected), sizeof expected));

    // The run-length form codes a single pixel as the pixel's index too.
    image.SetCodecOption(DIB_FORMAT_GIF, kRle);
    EXPECT_EQ(EncodeToString(image, DIB_FORMAT_GIF),
              std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST(GifEncoder, TransparencyDecodes) {
    CDibImage image;
    FillPalette(image, 10, 6, 8);
    image.SetTransparentIndex(TestIndex(2, 1, 256));
    Rgba decoded = DecodeGif(EncodeToString(image, DIB_FORMAT_GIF));
    ASSERT_EQ(decoded.pixels.size(), 240u);
    EXPECT_EQ(decoded.At(2, 1) & 0xFF, 0u);
    EXPECT_EQ(decoded.At(3, 1) & 0xFF, 255u);
}

TEST(GifEncoder, TrueColourTiles) {
    CDibImage image;
    Fill24(image, 40, 33); // 3 x 3 tiles, the last ones narrower and shorter
    bool ok = false;
    std::string bytes = EncodeToString(image, DIB_FORMAT_GIF, &ok);
    ASSERT_TRUE(ok) << image.LastError();
    EXPECT_EQ(uint8_t(bytes[10]), 0x11);
    TempDir dir;
    std::string path = (dir / "t.gif").string();
    WriteFileBytes(path, bytes);
    std::string px = testing_support::CommandOutput("/usr/bin/convert '" + path +
                                                    "' -coalesce -delete 0--2 -depth 8 rgb:-");
    ASSERT_EQ(px.size(), 40u * 33 * 3);
    for (uint32_t y = 0; y < 33; y++)
        for (uint32_t x = 0; x < 40; x++) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&px[(y * 40 + x) * 3]);
            ASSERT_EQ((uint32_t(p[0]) << 16) | (p[1] << 8) | p[2], TestColour(x, y))
                << x << "," << y;
        }
}

TEST(GifEncoder, AnimatedFrames) {
    auto** frames = new CDibImage*[2];
    for (int i = 0; i < 2; i++) {
        frames[i] = new CDibImage(DIB_FORMAT_GIF);
        FillPattern(*frames[i], 12, 8, 8, i);
        frames[i]->Info().dwFrameDelay = 10 * (i + 1);
    }
    CDibImage holder;
    holder.Create(12, 8, 8, DIB_FORMAT_GIF);
    holder.SetFrames(frames, 2);
    CDibImageGIF gif{DibView(holder)};
    CDibMemStream stream;
    ASSERT_TRUE(gif.Encode(&stream)) << gif.LastError();
    std::string bytes(reinterpret_cast<const char*>(stream.Buffer()), stream.Size());
    EXPECT_NE(bytes.find("NETSCAPE2.0\x03\x01\x00\x00", 0, 16), std::string::npos);
    EXPECT_EQ(FrameCount(bytes), 2);
    ExpectSamePicture(DecodeGif(bytes, 1), *frames[1], "frame 1");

    // A frame without a palette is refused.
    CDibImage bad;
    bad.Create(4, 4, 8, DIB_FORMAT_GIF);
    auto** mixed = new CDibImage* [2] { new CDibImage(), new CDibImage() };
    mixed[0]->Create(4, 4, 8, 1);
    mixed[1]->Create(4, 4, 24, 1);
    bad.SetFrames(mixed, 2);
    CDibMemStream out;
    EXPECT_FALSE(bad.Encode(&out, DIB_FORMAT_GIF));
    EXPECT_STREQ(bad.LastError(), "CDibImageGIF::Encode cannot create animated GIFs with a true "
                                  "color frame. Use DecreaseBpp before");
    mixed[1]->ReleaseData();
    EXPECT_FALSE(bad.Encode(&out, DIB_FORMAT_GIF));
    EXPECT_STREQ(bad.LastError(), "Empty image");
}

TEST(GifEncoder, ShortWriteIsReported) {
    class Refusing : public CDibMemStream {
        size_t Write(const void*, size_t, size_t) override { return 0; }
    } stream;
    CDibImage image;
    FillPattern(image, 50, 50, 8, 0);
    EXPECT_FALSE(image.Encode(&stream, DIB_FORMAT_GIF));
    EXPECT_STREQ(image.LastError(), "Write Error in GIF file");
}
