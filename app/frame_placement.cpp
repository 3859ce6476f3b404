#include "app/frame_placement.h"

#include <vector>

#include <wx/config.h>
#include <wx/display.h>
#include <wx/toplevel.h>

#include "app/core/window_placement.h"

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
    m_normal = frame->GetRect();
    frame->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Remember();
        event.Skip();
    });
    frame->Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        Remember();
        event.Skip();
    });
}

void FramePlacement::Remember() {
    if (!m_frame->IsMaximized() && !m_frame->IsIconized() && !m_frame->IsFullScreen())
        m_normal = m_frame->GetRect();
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
    config->Write(kRectKey, wxString::FromUTF8(FormatPlacementRect(
                                {m_normal.x, m_normal.y, m_normal.width, m_normal.height})));
    config->Write(kMaximizedKey, m_frame->IsMaximized());
    config->Flush();
}
