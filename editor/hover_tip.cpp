#include "editor/hover_tip.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "editor/hover_tip_label.h"

const wxColour kTipTextColour(0, 0, 0);
const wxColour kDescriptionTipColour(255, 255, 225);
const wxColour kPopupBorderColour(100, 100, 100);

CTipPopup::CTipPopup(wxWindow* parent, const wxColour& background, const wxColour& text,
                     int maxWidth)
    : wxPopupWindow(parent, wxBORDER_NONE), m_maxWidth(maxWidth) {
    m_label = new CTooltipEx;
    m_label->Create(this);
    m_label->SetBkColor(background);
    m_label->SetTextColor(text);
    SetBackgroundColour(kPopupBorderColour);
}

void CTipPopup::SetTipText(const std::string& text) {
    m_label->SetTipText(text, m_maxWidth);
    m_label->Move(kPopupBorder, kPopupBorder);
    SetClientSize(m_label->GetSize() + wxSize(2 * kPopupBorder, 2 * kPopupBorder));
}

const std::string& CTipPopup::GetTipText() const {
    return m_label->GetTipText();
}

void CTipPopup::MoveOnScreen(const wxPoint& point) {
    int index = wxDisplay::GetFromPoint(point);
    wxRect area = wxDisplay(index == wxNOT_FOUND ? 0 : static_cast<unsigned>(index)).GetGeometry();
    wxSize size = GetSize();
    int x = std::max(area.GetLeft(), std::min(point.x, area.GetRight() + 1 - size.x));
    int y = std::max(area.GetTop(), std::min(point.y, area.GetBottom() + 1 - size.y));
    Move(x, y);
}

// --- description tip ---------------------------------------------------------------------------

namespace {

wxWeakRef<CTipPopup>& DescriptionTip() {
    static wxWeakRef<CTipPopup> tip;
    return tip;
}

} // namespace

CTipPopup* CreateDescriptionTipWindow(wxWindow* owner) {
    wxWindow* top = owner ? wxGetTopLevelParent(owner) : nullptr;
    if (!top)
        return nullptr;
    auto* tip = new CTipPopup(top, kDescriptionTipColour, kTipTextColour, kDescriptionTipMaxWidth);
    DescriptionTip() = tip;
    return tip;
}

CTipPopup* GetDescriptionTip() {
    return DescriptionTip().get();
}

namespace {

// The description tip (made for the owner when there is none yet), hidden and holding the text;
// null when it cannot be made.
CTipPopup* HiddenTipWithText(wxWindow* owner, const std::string& text) {
    CTipPopup* tip = GetDescriptionTip();
    if (!tip)
        tip = CreateDescriptionTipWindow(owner);
    if (!tip)
        return nullptr;
    tip->Hide();
    tip->SetTipText(text);
    return tip;
}

} // namespace

void ShowDescriptionTip(wxWindow* owner, const std::string& text, int x, int y) {
    CTipPopup* tip = HiddenTipWithText(owner, text);
    if (!tip)
        return;
    tip->MoveOnScreen(wxPoint(x, y));
    tip->Show();
    tip->Raise();
}

void ShowDescriptionTipBeside(wxWindow* owner, const std::string& text, const wxRect& beside,
                              int y) {
    CTipPopup* tip = HiddenTipWithText(owner, text);
    if (!tip)
        return;
    const int index = wxDisplay::GetFromPoint(beside.GetTopLeft());
    const wxRect area =
        wxDisplay(index == wxNOT_FOUND ? 0 : static_cast<unsigned>(index)).GetGeometry();
    const int width = tip->GetSize().x;
    int x = beside.GetRight() + 1;
    if (x + width > area.GetRight() + 1 && beside.GetLeft() - width >= area.GetLeft())
        x = beside.GetLeft() - width;
    const int height = tip->GetSize().y;
    y = std::max(area.GetTop(), std::min(y, area.GetBottom() + 1 - height));
    tip->Move(x, y);
    tip->Show();
    tip->Raise();
}

void HideDescriptionTip() {
    if (CTipPopup* tip = GetDescriptionTip())
        tip->Hide();
}

// --- hover tip ---------------------------------------------------------------------------------

CHoverTip::CHoverTip(wxWindow* tool, const wxColour& background)
    : m_tool(tool), m_background(background) {
    m_autoPop.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { HideTip(); });
    if (tool)
        tool->Bind(wxEVT_KILL_FOCUS, &CHoverTip::OnToolKillFocus, this);
    Register();
}

CHoverTip::~CHoverTip() {
    if (wxWindow* tool = m_tool.get())
        tool->Unbind(wxEVT_KILL_FOCUS, &CHoverTip::OnToolKillFocus, this);
    m_autoPop.Stop();
    if (m_popup)
        m_popup->Destroy();
}

void CHoverTip::OnToolKillFocus(wxFocusEvent& event) {
    HideTip();
    event.Skip();
}

int CHoverTip::Enter(wxDialog*) {
    ++m_modalDialogs;
    HideTip();
    return wxID_NONE; // the dialog runs
}

void CHoverTip::Exit(wxDialog*) {
    if (m_modalDialogs > 0)
        --m_modalDialogs;
}

void CHoverTip::RelayEvent(const wxMouseEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP || type == wxEVT_LEAVE_WINDOW)
        HideTip();
}

void CHoverTip::UpdateTipText(const std::string& text, bool show) {
    m_text = text;
    if (text.empty()) {
        HideTip();
        return;
    }
    if (!show)
        return;
    wxWindow* tool = m_tool.get();
    if (!tool || !tool->IsShownOnScreen() || m_modalDialogs > 0)
        return;
    wxPoint pointer = wxGetMousePosition();
    if (!tool->GetScreenRect().Contains(pointer))
        return;
    Show();
}

bool CHoverTip::IsTipShown() const {
    return m_popup && m_popup->IsShown();
}

void CHoverTip::Show() {
    wxWindow* tool = m_tool.get();
    if (!m_popup) {
        m_popup = new CTipPopup(tool, m_background, kTipTextColour, kMaxWidth);
    }
    m_popup->SetTipText(m_text);
    // Below the pointer, clear of the cursor's hot spot, as tool tips go.
    wxPoint pointer = wxGetMousePosition();
    m_popup->MoveOnScreen(pointer + wxPoint(0, 20));
    m_popup->Show();
    m_popup->Raise();
    m_autoPop.StartOnce(kAutoPopMs);
}

void CHoverTip::HideTip() {
    m_autoPop.Stop();
    if (m_popup)
        m_popup->Hide();
}
