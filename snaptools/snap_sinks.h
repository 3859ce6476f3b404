#pragma once

// How the screen tools' windows tell each other what happened: plain calls on the user-interface
// thread through these small interfaces. The window that makes both sides connects them (the
// snapshot frame hands its pane to the picture views; each clip window is made by its owner).

#include <cstdint>

struct BgrImage;
struct TrackRect;

// What a picture view reports to the tool pane.
class ISnapPickSink {
public:
    virtual ~ISnapPickSink() = default;
    // The pointer is over image point (x, y) of the picture (the magnifier follows it).
    virtual void OnPickMousePos(const BgrImage& picture, int x, int y) = 0;
    // The pick command: image pixel (x, y) of the given colour goes into pick-list row `row`.
    virtual void OnPickPixel(int row, int x, int y, uint32_t colour) = 0;
};

// What a clip window hands its owner when a selection ends.
class IClipOwner {
public:
    virtual ~IClipOwner() = default;
    // Range mode: the selected rectangle in screen coordinates.
    virtual void OnClipRange(const TrackRect& rect) { (void)rect; }
    // Capture mode: the chosen part of the frozen screen, which the owner may take; null when
    // the selection has no width or height.
    virtual void OnClipBitmap(BgrImage* clip) { (void)clip; }
};
