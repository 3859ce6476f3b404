// The screen tools' per-mouse-move drawing: the clip window composes its screen-sized back
// buffer on every move, against the least a full-screen repaint costs (one blit of a
// screen-sized bitmap); the magnifier's lens against a bare wx enlargement of the same 17 x 17
// pixels (sub-image, nearest-neighbour scale, bitmap).

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/settings.h>

#include "app/vemt_app.h"
#include "bench/gui/bench_support.h"
#include "snaptools/pick_zoom_page.h"
#include "snaptools/snap_clip_wnd.h"
#include "snaptools/snap_picture.h"

namespace {

wxSize ScreenSize() {
    return wxSize(wxSystemSettings::GetMetric(wxSYS_SCREEN_X),
                  wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
}

BgrImage Picture(int width, int height) {
    BgrImage picture;
    picture.Create(width, height, 4);
    for (size_t i = 0; i < picture.bits.size(); ++i)
        picture.bits[i] = static_cast<uint8_t>(i * 7);
    return picture;
}

void BM_ClipWindowCompose(benchmark::State& state) {
    auto* clip = new CSnapCipWnd;
    clip->Create(nullptr);
    clip->Start(TrackRect(), kClipCapture);
    clip->OnPress({100, 100});
    clip->OnMove({400, 300}, true);
    clip->OnRelease({400, 300});
    int step = 0;
    for (auto _ : state) {
        clip->OnMove({200 + step % 50, 200}, false); // moves without a button, then composes
        clip->Compose();
        ++step;
    }
    clip->OnCancel();
    clip->Destroy();
    wxTheApp->ProcessPendingEvents();
}

void BM_BareScreenBlit(benchmark::State& state) {
    const wxSize size = ScreenSize();
    wxBitmap source(size.x, size.y, 24), target(size.x, size.y, 24);
    for (auto _ : state) {
        wxMemoryDC from(source), to(target);
        to.Blit(0, 0, size.x, size.y, &from, 0, 0);
    }
}

void BM_MagnifierLens(benchmark::State& state) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "lens", wxPoint(0, 0), wxSize(500, 400));
    auto* page = new CPickZoomPage(frame);
    frame->Show();
    wxTheApp->ProcessPendingEvents();
    BgrImage picture = Picture(1080, 1920);
    int step = 0;
    for (auto _ : state) {
        page->ShowPointer(picture, 100 + step % 500, 200);
        ++step;
    }
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
}

void BM_BareWxEnlarge(benchmark::State& state) {
    wxImage image = PixelsToWxImage(Picture(1080, 1920));
    int step = 0;
    for (auto _ : state) {
        wxImage cells = image.GetSubImage(wxRect(92 + step % 500, 192, 17, 17));
        wxBitmap shown(cells.Scale(17 * 12, 17 * 10, wxIMAGE_QUALITY_NEAREST));
        benchmark::DoNotOptimize(shown);
        ++step;
    }
}

} // namespace

BENCHMARK(BM_ClipWindowCompose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareScreenBlit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagnifierLens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareWxEnlarge)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return bench_gui::RunBenchmarksUnderWx(argc, argv, new CvemtApp);
}
