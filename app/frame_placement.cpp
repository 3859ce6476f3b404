#include "app/frame_placement.h"

#include <algorithm>
#include <vector>

#include <gtk/gtk.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/toplevel.h>

#include "services/window_placement.h"

namespace {

// Beside the pane layout, so that resetting the layout resets the placement too.
const char* const kRectKey = "/Workspace/WindowPlacement/MainWindowRect";
const char* const kMaximizedKey = "/Workspace/WindowPlacement/Maximized";
// How much wider and taller the window manager's frame made the window last time ("12,37").
const char* const kFrameKey = "/Workspace/WindowPlacement/FrameSize";

PlacementRect ToPlacement(const wxRect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

wxRect ToRect(const PlacementRect& rect) {
    return wxRect(rect.x, rect.y, rect.width, rect.height);
}

std::vector<PlacementRect> ScreenRects() {
    std::vector<PlacementRect> screens;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
        screens.push_back(ToPlacement(wxDisplay(i).GetGeometry()));
    return screens;
}

wxRect WorkArea(const wxWindow* window) {
    int index = wxDisplay::GetFromWindow(window);
    return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

// The window manager's frame around a mapped window: how much wider and taller than its inside.
bool FrameSize(GtkWidget* widget, wxSize* size) {
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!window || !gtk_widget_get_mapped(widget))
        return false;
    GdkRectangle outer;
    gdk_window_get_frame_extents(window, &outer);
    *size = wxSize(outer.width - gdk_window_get_width(window),
                   outer.height - gdk_window_get_height(window));
    return true;
}

// Moves and sizes a mapped frame, counting the window manager's frame as it is now.
void SetOuterRect(GtkWidget* widget, const wxRect& rect) {
    wxSize frame;
    FrameSize(widget, &frame);
    gtk_window_move(GTK_WINDOW(widget), rect.x, rect.y);
    gtk_window_resize(GTK_WINDOW(widget), std::max(1, rect.width - frame.x),
                      std::max(1, rect.height - frame.y));
}

// "12,37": a frame at most 200 pixels wider and taller.
bool ParseFrameSize(const wxString& text, wxSize* size) {
    long width = -1, height = -1;
    if (!text.BeforeFirst(',').ToLong(&width) || !text.AfterFirst(',').ToLong(&height) ||
        width < 0 || height < 0 || width > 200 || height > 200)
        return false;
    *size = wxSize(static_cast<int>(width), static_cast<int>(height));
    return true;
}

} // namespace

FramePlacement::FramePlacement(wxTopLevelWindow* frame) : m_frame(frame) {
    m_normal = m_lastSized = frame->GetRect();
    frame->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Remember();
        event.Skip();
    });
    frame->Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        Remember();
        event.Skip();
    });
}

bool FramePlacement::CoversScreen(const wxRect& rect) const {
    return PlacementCoversArea(ToPlacement(rect), ToPlacement(WorkArea(m_frame)));
}

void FramePlacement::MaximizeWhenPlaced() {
    if (!m_maximizeAtStart)
        return;
    const wxRect now = m_frame->GetRect();
    if (!PlacementNearlyEqual(ToPlacement(now), ToPlacement(m_placed)))
        return;
    m_maximizeAtStart = false;
    m_frame->Maximize(true);
}

void FramePlacement::Remember() {
    if (m_mapped)
        MaximizeWhenPlaced();
    if (m_frame->IsMaximized() || m_frame->IsIconized() || m_frame->IsFullScreen())
        return;
    const wxRect now = m_frame->GetRect();
    // Until the frame has been seen where it was put, GTK and the window manager pass it
    // through sizes of their own (the menu bar's alone, the manager's first guess): none of
    // them is the user's.
    if (!m_settled) {
        if (!m_mapped || !PlacementNearlyEqual(ToPlacement(now), ToPlacement(m_placed)))
            return;
        m_settled = true;
    }
    // The window manager may resize to the maximised size before it says the window is
    // maximised: such a rectangle is kept apart from the last one the user gave.
    m_normal = now;
    if (!CoversScreen(now))
        m_lastSized = now;
}

wxRect FramePlacement::NormalRect() const {
    return CoversScreen(m_normal) ? m_lastSized : m_normal;
}

void FramePlacement::Restore(wxConfigBase* config) {
    wxString text;
    if (!config->Read(kFrameKey, &text) || !ParseFrameSize(text, &m_frameSize))
        m_frameSize = wxSize();
    PlacementRect rect;
    if (!config->Read(kRectKey, &text) || !ParsePlacementRect(text.utf8_string(), &rect) ||
        !PlacementFitsScreens(rect, ScreenRects())) {
        const wxSize standard = m_frame->GetSize();
        Place(ToRect(FirstPlacement(ToPlacement(WorkArea(m_frame)), standard.x, standard.y)));
        return;
    }
    Place(ToRect(rect));
    if (!config->ReadBool(kMaximizedKey, false))
        return;
    m_maximizeAtStart = true;
}

void FramePlacement::Place(const wxRect& rect) {
    m_normal = m_lastSized = m_placed = rect;
    m_settled = false;
    // The frame is shown at once, not after the window manager has told its frame's size (the
    // class library would map it at its smallest, where the manager likes, then move and size
    // it, and draw it twice): its inside is the rectangle less the frame it had last time.
    m_frame->SetSize(rect);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(m_frame->GetHandle()), &width, &height);
    if (width == rect.width && height == rect.height) // the class library knows no frame yet
        m_frame->SetSize(rect.x, rect.y, std::max(1, rect.width - m_frameSize.x),
                         std::max(1, rect.height - m_frameSize.y));
    m_frame->Bind(wxEVT_SHOW, &FramePlacement::OnFirstShow, this);
}

void FramePlacement::OnFirstShow(wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown())
        return;
    m_frame->Unbind(wxEVT_SHOW, &FramePlacement::OnFirstShow, this);
    g_signal_connect(m_frame->GetHandle(), "map-event", G_CALLBACK(&FramePlacement::OnMapped),
                     this);
}

// A window manager places a new window where it likes (openbox: at the top left corner,
// whatever the window asked for); once it has, the frame moves to its place. It is maximised
// only then: a window manager un-maximises to the normal size only of a window it has seen
// at that size.
gboolean FramePlacement::OnMapped(GtkWidget* widget, GdkEvent*, gpointer self) {
    g_signal_handlers_disconnect_by_func(
        widget, reinterpret_cast<gpointer>(&FramePlacement::OnMapped), self);
    auto* placement = static_cast<FramePlacement*>(self);
    placement->m_mapped = true;
    placement->WatchUntilPlaced();
    const wxRect now = placement->m_frame->GetRect();
    placement->m_settled = now == placement->m_placed;
    // Maximising goes to the window manager at once, and a move or resize later: only once the
    // frame has its place would the window manager un-maximise to it.
    if (now == placement->m_placed)
        placement->MaximizeWhenPlaced();
    else
        SetOuterRect(widget, placement->m_placed);
    return FALSE;
}

// GTK changes the frame's outer rectangle without a size or move event when the window manager
// tells its frame's extents: the frame is looked at until it has been seen in its place.
void FramePlacement::WatchUntilPlaced() {
    m_watchEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    m_watch.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        Remember();
        if ((m_settled && !m_maximizeAtStart) || std::chrono::steady_clock::now() > m_watchEnd)
            m_watch.Stop();
    });
    m_watch.Start(25);
}

void FramePlacement::Save(wxConfigBase* config) const {
    const wxRect normal = m_frame->IsMaximized() ? NormalRect() : m_normal;
    config->Write(kRectKey, wxString::FromUTF8(FormatPlacementRect(ToPlacement(normal))));
    config->Write(kMaximizedKey, m_frame->IsMaximized());
    wxSize frame; // a maximised window's frame may be thinner
    if (!m_frame->IsMaximized() && !m_frame->IsFullScreen() &&
        FrameSize(m_frame->GetHandle(), &frame))
        config->Write(kFrameKey, wxString::Format("%d,%d", frame.x, frame.y));
    config->Flush();
}
