#include "snaptools/x_rect_tracker.h"

#include <algorithm>
#include <cstdlib>

namespace {

enum Edge { kLeft, kTop, kRight, kBottom };

struct HandleInfo {
    Edge xEdge;
    Edge yEdge;
    int centerX;
    int centerY;
    int shiftX;
    int shiftY;
    int invertX;
    int invertY;
    TrackCursor cursor;
};

const HandleInfo kHandles[8] = {
    {kLeft, kTop, 0, 0, 0, 0, 1, 3, kCursorSizeNWSE},
    {kRight, kTop, 0, 0, -1, 0, 0, 2, kCursorSizeNESW},
    {kRight, kBottom, 0, 0, -1, -1, 3, 1, kCursorSizeNWSE},
    {kLeft, kBottom, 0, 0, 0, -1, 2, 0, kCursorSizeNESW},
    {kLeft, kTop, 1, 0, 0, 0, 4, 6, kCursorSizeNS},
    {kRight, kTop, 0, 1, -1, 0, 7, 5, kCursorSizeWE},
    {kLeft, kBottom, 1, 0, 0, -1, 6, 4, kCursorSizeNS},
    {kLeft, kTop, 0, 1, 0, 0, 5, 7, kCursorSizeWE},
};

int& EdgeOf(TrackRect& rect, Edge edge) {
    switch (edge) {
    case kLeft:
        return rect.left;
    case kTop:
        return rect.top;
    case kRight:
        return rect.right;
    default:
        return rect.bottom;
    }
}

int EdgeValue(const TrackRect& rect, Edge edge) {
    return EdgeOf(const_cast<TrackRect&>(rect), edge);
}

// Keeps an edge at least minimum away from the edge across from it, in the rectangle's
// direction.
void KeepMinimum(int* edge, int* across, int sign, int extent, int minimum) {
    if (std::abs(extent) >= minimum)
        return;
    int direction = extent == 0 ? 1 : extent / std::abs(extent);
    *edge = *across - sign * minimum * direction;
}

} // namespace

TrackRect TrackRect::Normalized() const {
    TrackRect r = *this;
    if (r.left > r.right) {
        r.left = right;
        r.right = left;
    }
    if (r.top > r.bottom) {
        r.top = bottom;
        r.bottom = top;
    }
    return r;
}

int TrackerHandleSize() {
    // The size a Windows profile would give; Linux desktops have no such setting.
    static const int size = kDefaultTrackerHandleSize;
    return size;
}

CXRectTracker::CXRectTracker()
    : m_minWidth(2 * TrackerHandleSize()), m_minHeight(2 * TrackerHandleSize()),
      m_handleSize(TrackerHandleSize()) {}

int CXRectTracker::GetHandleSize(const TrackRect* rect) const {
    const TrackRect& r = rect ? *rect : m_rect;
    int m = std::min(std::abs(r.Width()), std::abs(r.Height()));
    return m < 2 * m_handleSize ? m / 2 : m_handleSize;
}

unsigned CXRectTracker::GetHandleMask() const {
    unsigned mask = 0x0F;
    if (std::abs(m_rect.Width()) - 3 * m_handleSize > 4)
        mask |= 0x50;
    if (std::abs(m_rect.Height()) - 3 * m_handleSize > 4)
        mask |= 0xA0;
    return mask;
}

int CXRectTracker::NormalizeHit(int handle) const {
    if (handle == kHitMiddle || handle == kHitNothing)
        return handle;
    if (m_rect.Width() < 0)
        handle = kHandles[handle].invertX;
    if (m_rect.Height() < 0)
        handle = kHandles[handle].invertY;
    return handle;
}

TrackRect CXRectTracker::GetHandleRect(int handle) const {
    int size = GetHandleSize();
    TrackRect r = m_rect.Normalized().Inflated(1).Inflated(size - 1);
    const HandleInfo& info = kHandles[NormalizeHit(handle)];
    TrackRect out;
    out.left =
        EdgeValue(r, info.xEdge) + size * info.shiftX + info.centerX * (r.Width() - size) / 2;
    out.top =
        EdgeValue(r, info.yEdge) + size * info.shiftY + info.centerY * (r.Height() - size) / 2;
    out.right = out.left + size;
    out.bottom = out.top + size;
    return out;
}

int CXRectTracker::HitTestHandles(TrackPoint point) const {
    TrackRect normal = m_rect.Normalized();
    if (!normal.Inflated(m_handleSize).Contains(point.x, point.y))
        return kHitNothing;
    unsigned mask = GetHandleMask();
    for (int i = 0; i < 8; ++i) {
        if ((mask & (1u << i)) && GetHandleRect(i).Contains(point.x, point.y))
            return i;
    }
    return normal.Inflated(1).Contains(point.x, point.y) ? kHitMiddle : kHitNothing;
}

bool CXRectTracker::CursorAt(TrackPoint point, TrackCursor* cursor) const {
    int hit = HitTestHandles(point);
    if (hit < 0)
        return false;
    hit = NormalizeHit(hit);
    *cursor = hit == kHitMiddle ? kCursorSizeAll : kHandles[hit].cursor;
    return true;
}

void CXRectTracker::GetModifyPointers(int handle, int** px, int** py, int* refX, int* refY) {
    if (handle == kHitMiddle)
        handle = kHitTopLeft;
    const HandleInfo& info = kHandles[handle];
    *px = info.invertX == handle ? nullptr : &EdgeOf(m_rect, info.xEdge);
    *py = info.invertY == handle ? nullptr : &EdgeOf(m_rect, info.yEdge);
    *refX = *px ? **px : m_rect.left + std::abs(m_rect.Width()) / 2;
    *refY = *py ? **py : m_rect.top + std::abs(m_rect.Height()) / 2;
}

void CXRectTracker::AdjustRect(int handle) {
    if (handle == kHitMiddle)
        return;
    int *px, *py, refX, refY;
    GetModifyPointers(handle, &px, &py, &refX, &refY);
    if (px == &m_rect.left)
        KeepMinimum(&m_rect.left, &m_rect.right, +1, m_rect.Width(), m_minWidth);
    else if (px == &m_rect.right)
        KeepMinimum(&m_rect.right, &m_rect.left, -1, m_rect.Width(), m_minWidth);
    if (py == &m_rect.top)
        KeepMinimum(&m_rect.top, &m_rect.bottom, +1, m_rect.Height(), m_minHeight);
    else if (py == &m_rect.bottom)
        KeepMinimum(&m_rect.bottom, &m_rect.top, -1, m_rect.Height(), m_minHeight);
}

bool CXRectTracker::BeginTrack(int handle, TrackPoint point) {
    if (m_tracking || handle < 0 || handle > kHitMiddle)
        return false;
    m_tracking = true;
    m_moved = false;
    m_handle = handle;
    m_saved = m_rect;
    int *px, *py, refX, refY;
    GetModifyPointers(handle, &px, &py, &refX, &refY);
    m_offsetX = point.x - refX;
    m_offsetY = point.y - refY;
    return true;
}

void CXRectTracker::PushInsideBounds() {
    TrackRect& r = m_rect;
    const TrackRect& b = m_bounds;
    if (r.right >= b.right) {
        r.left += b.right - r.right;
        r.right = b.right;
    }
    if (b.top >= r.top) {
        r.bottom += b.top - r.top;
        r.top = b.top;
    }
    if (b.left >= r.left) {
        r.right += b.left - r.left;
        r.left = b.left;
    }
    if (r.bottom >= b.bottom) {
        r.top += b.bottom - r.bottom;
        r.bottom = b.bottom;
    }
}

bool CXRectTracker::TrackStep(TrackPoint point, bool buttonUp) {
    if (!m_tracking)
        return false;
    if (m_pointSink)
        *m_pointSink = point;
    TrackRect before = m_rect;
    int *px, *py, refX, refY;
    GetModifyPointers(m_handle, &px, &py, &refX, &refY);
    if (px)
        *px = point.x - m_offsetX;
    if (py)
        *py = point.y - m_offsetY;
    if (m_handle == kHitMiddle) {
        m_rect.right = m_rect.left + std::abs(m_saved.Width());
        m_rect.bottom = m_rect.top + std::abs(m_saved.Height());
    }
    AdjustRect(m_handle);
    bool changed = m_rect != before;
    if ((changed || buttonUp) && !m_bounds.IsNull())
        PushInsideBounds();
    changed = m_rect != before;
    if (changed && !buttonUp)
        m_moved = true;
    if (buttonUp)
        EndTrack();
    return changed;
}

void CXRectTracker::CancelTrack() {
    if (!m_tracking)
        return;
    m_rect = m_saved;
    m_tracking = false;
}

bool CXRectTracker::EndTrack() {
    if (!m_tracking)
        return false;
    m_tracking = false;
    if (!m_moved)
        m_rect = m_saved;
    return m_rect != m_saved;
}
