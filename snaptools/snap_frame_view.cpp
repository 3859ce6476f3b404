#include "snaptools/snap_frame_view.h"

#include <wx/sizer.h>

#include "platform/dialogs.h"
#include "snaptools/core/glyph_code.h"
#include "snaptools/snap_clip_wnd.h"
#include "snaptools/snap_picture.h"
#include "snaptools/snap_view.h"

namespace {

std::string ShotCaption(int number) {
    return "截图:" + std::to_string(number);
}
const char* const kGlyphCaption = "文字";

} // namespace

bool CSnapFrameView::StartShotRangeClip(CSnapCipWnd* clip) const {
    CSnapView* shot = ActiveSnapView();
    if (!shot)
        return false;
    if (!clip)
        return true;
    // The pointer stays on the picture, so the range never lies outside it.
    wxRect client(shot->ClientToScreen(wxPoint(0, 0)), shot->GetClientSize());
    clip->Start({client.x, client.y, client.GetRight() + 1, client.GetBottom() + 1}, kClipRange);
    return true;
}

bool CSnapFrameView::ShotRangeFromScreen(const TrackRect& rect, wxPoint* topLeft,
                                         wxPoint* bottomRight) const {
    CSnapView* shot = ActiveSnapView();
    if (!shot)
        return false;
    *topLeft = shot->CalcUnscrolledPosition(shot->ScreenToClient({rect.left, rect.top}));
    *bottomRight = shot->CalcUnscrolledPosition(shot->ScreenToClient({rect.right, rect.bottom}));
    return true;
}

CMFCTapCtrlEx::CMFCTapCtrlEx(wxWindow* parent)
    : wxAuiNotebook(parent, 1, wxDefaultPosition, wxDefaultSize,
                    wxAUI_NB_TOP | wxAUI_NB_SCROLL_BUTTONS | wxAUI_NB_CLOSE_ON_ACTIVE_TAB) {}

void CMFCTapCtrlEx::RemoveView(wxWindow* view) {
    // The closed view's own tab goes (an inactive view that is closed must not take the active
    // tab with it and leave its own tab without a window).
    int index = view ? GetPageIndex(view) : GetSelection();
    if (index != wxNOT_FOUND)
        DeletePage(index);
}

CSnapFrameView::CSnapFrameView(wxWindow* parent, IDialogs& dialogs)
    : wxPanel(parent, wxID_ANY), m_dialogs(dialogs) {
    m_tabs = new CMFCTapCtrlEx(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tabs, 1, wxEXPAND);
    SetSizer(sizer);
}

CSnapFrameView::~CSnapFrameView() = default;

int CSnapFrameView::AddView(const std::string& caption, CSnapPictureView* view) {
    view->SetTitle(caption);
    view->SetPickSink(m_sink);
    if (!view->CreateView(m_tabs)) {
        delete view;
        return -1;
    }
    const int active = m_tabs->GetSelection();
    const wxString text = wxString::FromUTF8(caption);
    if (active == wxNOT_FOUND)
        m_tabs->AddPage(view, text, true);
    else
        m_tabs->InsertPage(static_cast<size_t>(active), view, text, true);
    // The new picture takes the keys (arrows and digit picks) at once.
    view->SetFocus();
    return static_cast<int>(m_tabs->GetPageCount()) - 1;
}

int CSnapFrameView::AddImageFile(const std::string& path) {
    std::string caption = ShotCaption(m_tabCounter++);
    BgrImage picture;
    std::string why;
    if (!LoadPictureFile(path, &picture, &why)) {
        m_dialogs.MessageBox(why, wxOK | wxICON_WARNING, this);
        return -1;
    }
    auto* view = new CSnapView;
    view->TakePicture(std::move(picture));
    return AddView(caption, view);
}

int CSnapFrameView::AddBitmap(BgrImage&& picture) {
    std::string caption = ShotCaption(m_tabCounter++);
    auto* view = new CSnapView;
    view->TakePicture(std::move(picture));
    return AddView(caption, view);
}

void CSnapFrameView::ShowGlyph(const std::string& line) {
    BgrImage glyph;
    if (!DictLineToPixels(line, &glyph))
        return;
    for (size_t i = 0; i < m_tabs->GetPageCount(); ++i) {
        if (auto* font = dynamic_cast<CFontView*>(m_tabs->GetPage(i))) {
            m_tabs->SetSelection(i);
            font->ReplaceGlyph(std::move(glyph));
            return;
        }
    }
    ++m_tabCounter;
    auto* view = new CFontView;
    view->TakePicture(std::move(glyph));
    AddView(kGlyphCaption, view);
}

CSnapPictureView* CSnapFrameView::ActiveView() const {
    return dynamic_cast<CSnapPictureView*>(m_tabs->GetCurrentPage());
}

CSnapView* CSnapFrameView::ActiveSnapView() const {
    return dynamic_cast<CSnapView*>(m_tabs->GetCurrentPage());
}
