#include "app/frame_placement.h"

#include <vector>

#include <wx/config.h>
#include <wx/display.h>
#include <wx/toplevel.h>

#include "services/window_placement.h"

namespace {

// Beside the pane layout, so that resetting the layout resets the placement too.
const char* const kRectKey = "/Workspace/WindowPlacement/MainWindowRect";
const char* const kMaximizedKey = "/Workspace/WindowPlacement/Maximized";

std::vector<PlacementRect> ScreenRects() {
    std::vector<PlacementRect> screens;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        wxRect area = wxDisplay(i).GetGeometry();
        screens.push_back({area.x, area.y, area.width, area.height});
    }
    return screens;
}

} // namespace

FramePlacement::FramePlacement(wxTopLevelWindow* frame) : m_frame(frame) {
    m_normal = m_previous = frame->GetRect();
    frame->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Remember();
        event.Skip();
    });
    frame->Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        Remember();
        event.Skip();
    });
    // The resize to the maximised size may come before the window says it is maximised; the
    // rectangle it left then is the normal one.
    frame->Bind(wxEVT_MAXIMIZE, [this](wxMaximizeEvent& event) {
        // The window manager may resize before it says the window is maximised, so no resize
        // need follow this.
        m_wasMaximized = true;
        if (m_normal == m_frame->GetRect())
            m_normal = m_previous;
        event.Skip();
    });
}

void FramePlacement::Remember() {
    if (m_frame->IsMaximized()) {
        m_wasMaximized = true;
        return;
    }
    if (m_frame->IsIconized() || m_frame->IsFullScreen())
        return;
    if (m_restoreNormal) {
        // Came up maximised: the sizes on the way there are not the user's, and a window
        // manager that never saw the normal size returns to another one when un-maximising.
        if (m_wasMaximized) {
            m_restoreNormal = false;
            if (m_frame->GetRect() != m_normal)
                m_frame->SetSize(m_normal);
        }
        return;
    }
    const wxRect now = m_frame->GetRect();
    if (now != m_normal) {
        m_previous = m_normal;
        m_normal = now;
    }
}

void FramePlacement::Restore(wxConfigBase* config) {
    wxString text;
    PlacementRect rect;
    if (!config->Read(kRectKey, &text) || !ParsePlacementRect(text.utf8_string(), &rect) ||
        !PlacementFitsScreens(rect, ScreenRects()))
        return;
    m_normal = wxRect(rect.x, rect.y, rect.width, rect.height);
    m_frame->SetSize(m_normal);
    if (!config->ReadBool(kMaximizedKey, false))
        return;
    m_restoreNormal = true;
    // Maximised once shown: a window manager keeps the normal size for un-maximising only of a
    // window it has seen at that size.
    m_frame->Bind(wxEVT_SHOW, &FramePlacement::OnFirstShow, this);
}

void FramePlacement::OnFirstShow(wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown())
        return;
    m_frame->Unbind(wxEVT_SHOW, &FramePlacement::OnFirstShow, this);
    m_frame->Maximize(true);
}

void FramePlacement::Save(wxConfigBase* config) const {
    wxRect normal = m_normal;
    if (m_frame->IsMaximized() && normal == m_frame->GetRect())
        normal = m_previous;
    config->Write(kRectKey, wxString::FromUTF8(FormatPlacementRect(
                                {normal.x, normal.y, normal.width, normal.height})));
    config->Write(kMaximizedKey, m_frame->IsMaximized());
    config->Flush();
}
