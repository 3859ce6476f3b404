#pragma once

// The rectangle tracker of the clip window: a selection rectangle with eight resize handles
// outside it, hit testing, cursors and the geometry of a drag. The rectangle may be inverted
// (right < left or bottom < top) while it is being pulled out; handles are drawn at the
// normalised corners and act on the edges drawn there.
//
// The tracker itself knows no window: the clip window feeds it the pointer positions of a drag
// (BeginTrack, TrackStep, EndTrack or CancelTrack) while it holds the mouse capture.

#include <cstdint>

struct TrackRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // left <= x < right and top <= y < bottom.
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    TrackRect Normalized() const;
    TrackRect Inflated(int by) const { return {left - by, top - by, right + by, bottom + by}; }
    bool operator==(const TrackRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const TrackRect& o) const { return !(*this == o); }
};

struct TrackPoint {
    int x = 0;
    int y = 0;
};

// Hit-test codes: the eight handles, the inside and nothing.
enum TrackHit {
    kHitNothing = -1,
    kHitTopLeft = 0,
    kHitTopRight = 1,
    kHitBottomRight = 2,
    kHitBottomLeft = 3,
    kHitTop = 4,
    kHitRight = 5,
    kHitBottom = 6,
    kHitLeft = 7,
    kHitMiddle = 8,
};

// The cursors of the hit codes; 9 is the move cursor of an inside hit outside the raw rectangle.
enum TrackCursor {
    kCursorSizeNWSE,
    kCursorSizeNESW,
    kCursorSizeNS,
    kCursorSizeWE,
    kCursorSizeAll,
};

// Frame and handle colour, 0x00BBGGRR.
constexpr uint32_t kTrackerColor = 0x915334;
constexpr int kDefaultTrackerHandleSize = 4;

class CXRectTracker {
public:
    CXRectTracker();
    virtual ~CXRectTracker() = default;

    virtual int GetHandleSize(const TrackRect* rect = nullptr) const;
    virtual unsigned GetHandleMask() const;
    virtual void AdjustRect(int handle);

    int NormalizeHit(int handle) const;
    TrackRect GetHandleRect(int handle) const;
    int HitTestHandles(TrackPoint point) const;
    // The cursor for the pointer at point, false when it hits nothing.
    bool CursorAt(TrackPoint point, TrackCursor* cursor) const;

    // A drag of handle (0-8) from point. False when a drag runs already.
    bool BeginTrack(int handle, TrackPoint point);
    // A pointer position of the drag (the left button's release when buttonUp); the pointer
    // sink receives it. True when the rectangle changed in this step. The drag ends on the
    // release (EndTrack is then called by the step).
    bool TrackStep(TrackPoint point, bool buttonUp);
    // Escape or the right button: the rectangle before the drag comes back.
    void CancelTrack();
    // The drag ends (release, or the capture was lost). A drag that never moved restores the
    // rectangle. True when the rectangle differs from the one before the drag.
    bool EndTrack();
    bool IsTracking() const { return m_tracking; }

    TrackRect m_rect;
    TrackRect m_bounds; // all 0: no bounds
    int m_minWidth;
    int m_minHeight;
    int m_handleSize;
    TrackPoint* m_pointSink = nullptr;

private:
    // The edges a handle drags (null when the handle leaves that axis alone) and the reference
    // point the pointer's offset is taken from.
    void GetModifyPointers(int handle, int** px, int** py, int* refX, int* refY);
    void PushInsideBounds();

    bool m_tracking = false;
    bool m_moved = false;
    int m_handle = kHitNothing;
    TrackRect m_saved;
    int m_offsetX = 0;
    int m_offsetY = 0;
};

// The handle size shared by every tracker of the process.
int TrackerHandleSize();
