// Loading picture files into the screen tools through the pane's "加载" button: a picture too
// large to hold is refused from its header, and every picture that does not load says why.

#include <zlib.h>

#include <wx/button.h>
#include <wx/mstream.h>
#include <wx/uiaction.h>

#include "snap_fixture.h"
#include "snaptools/snap_picture.h"
#include "tests/support/gif_bytes.h"

using namespace snap_test;

namespace {

std::string Be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Chunk(const char* type, const std::string& data) {
    std::string body = std::string(type, 4) + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size());
    return Be32(static_cast<uint32_t>(data.size())) + body + Be32(static_cast<uint32_t>(crc));
}

// A real, decodable one-bit grey PNG of the given size; its rows are all zero, so it stays small
// on disk while decoding it would take width x height x 3 bytes.
std::string BlankPng(uint32_t width, uint32_t height) {
    std::string ihdr = Be32(width) + Be32(height) + std::string("\x01\x00\x00\x00\x00", 5);
    std::string row(1 + (width + 7) / 8, '\0');
    std::string idat;
    z_stream z{};
    deflateInit(&z, 9);
    std::string out(1 << 16, '\0');
    for (uint32_t y = 0; y < height; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            idat.append(out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", idat) +
           Chunk("IEND", "");
}

std::string SmallPng() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    wxImage image(12, 8);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A BMP file header and info header for a picture of this size, without pixels.
std::string BmpHeader(int32_t width, int32_t height) {
    auto le = [](uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    return "BM" + le(54) + le(0) + le(54) + le(40) + le(static_cast<uint32_t>(width)) +
           le(static_cast<uint32_t>(height)) + std::string("\x01\x00\x18\x00", 4) +
           std::string(24, '\0');
}

std::string FrameOutside(long long w, long long h, long long x, long long y, long long sw,
                         long long sh) {
    char text[256];
    std::snprintf(text, sizeof text, kPictureFrameOutside, w, h, x, y, sw, sh);
    return text;
}

} // namespace

TEST_F(SnapTest, LoadButtonRefusesPicturesThatCannotBeLoadedAndSaysWhy) {
    using gif_test::Gif;
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::string box; // empty: a new tab
    };
    const Case cases[] = {
        {"huge.png", BlankPng(20000, 20000),
         "图片尺寸过大(20000x20000)，最大支持32768x32768且不超过67108864像素:\n"},
        {"wide.bmp", BmpHeader(40000, -10),
         "图片尺寸过大(40000x10)，最大支持32768x32768且不超过67108864像素:\n"},
        {"notes.png", "just some text\n", kPictureUnknownFormat},
        {"cut.png", SmallPng().substr(0, 20), kPictureNoSize},
        {"broken.png", SmallPng().substr(0, 40) + std::string(64, 'x'), kPictureUndecodable},
        {"small.png", SmallPng(), ""},
        // A GIF's frame is checked, not only its screen: decoders take each frame at its own
        // size. Only the first frame is decoded, so a bad later one does no harm.
        {"bomb.gif", Gif(100, 100, {{0, 0, 9000, 8000, false}}),
         "图片尺寸过大(9000x8000)，最大支持32768x32768且不超过67108864像素:\n"},
        {"frame_larger_than_screen.gif", Gif(100, 100, {{0, 0, 4000, 4000, false}}),
         FrameOutside(4000, 4000, 0, 0, 100, 100)},
        {"frame_off_the_edge.gif", Gif(100, 100, {{90, 0, 20, 10}}),
         FrameOutside(20, 10, 90, 0, 100, 100)},
        {"no_frame.gif", Gif(12, 8, {}), kPictureUndecodable},
        {"animated.gif", Gif(12, 8, {{0, 0, 12, 8}, {0, 0, 20000, 20000, false}}), ""},
    };
    std::string chosen;
    SetFileChooser([&](wxWindow*, bool) { return chosen; });
    wxWindow* load = wxWindow::FindWindowById(ID_SNAP_LOAD, m_pane);
    ASSERT_NE(load, nullptr);
    m_frame->Raise();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chosen = (dir / c.name).string();
        testing_support::WriteFileBytes(chosen, c.bytes);
        m_shell.dialogs.ClearBoxes();
        const size_t tabs = m_view->Tabs()->GetPageCount();

        wxUIActionSimulator sim;
        wxPoint at = load->ClientToScreen(wxPoint(load->GetSize().x / 2, load->GetSize().y / 2));
        sim.MouseMove(at);
        sim.MouseClick();
        ASSERT_TRUE(
            WaitFor([&] { return !Boxes().empty() || m_view->Tabs()->GetPageCount() > tabs; }));
        if (c.box.empty()) {
            EXPECT_TRUE(Boxes().empty());
            EXPECT_EQ(m_view->Tabs()->GetPageCount(), tabs + 1);
            EXPECT_EQ(Page(0)->Picture().width, 12);
        } else {
            EXPECT_EQ(Boxes(), std::vector<std::string>{c.box + chosen});
            EXPECT_EQ(m_view->Tabs()->GetPageCount(), tabs);
        }
    }
}
