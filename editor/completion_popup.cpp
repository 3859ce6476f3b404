#include "editor/completion_popup.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/log.h>
#include <wx/settings.h>

#include "editor/completion_messages.h"
#include "editor/core/code_text.h"
#include "editor/core/completion_list.h"
#include "editor/hover_tip.h"
#include "editor/hover_tip_label.h"
#include "editor/scintilla_ctrl.h"
#include "luamodel/symbol.h"
#include "platform/scroll_bars.h"
#include "platform/shell.h"
#include "platform/ui_font.h"
#include "platform/ui_helpers.h"

namespace {

constexpr int kIconSize = 16;
constexpr int kIconCount = 4;
const wxColour kMaskColour(255, 0, 0);

// The item icons on a red mask: variable, local, UI element and function (the one the popup
// uses, index 3).
wxBitmap MakeIconStrip(bool highColour) {
    wxBitmap strip(kIconSize * kIconCount, kIconSize, highColour ? 24 : 24);
    {
        wxMemoryDC dc(strip);
        dc.SetBackground(wxBrush(kMaskColour));
        dc.Clear();
        const wxColour inks[kIconCount] = {
            {0x2E, 0x7D, 0x32}, {0x55, 0x8B, 0x2F}, {0x31, 0x6A, 0xC5}, {0x7B, 0x1F, 0xA2}};
        for (int i = 0; i < kIconCount; ++i) {
            dc.SetPen(wxPen(inks[i]));
            dc.SetBrush(wxBrush(highColour ? inks[i].ChangeLightness(170) : *wxWHITE));
            dc.DrawRectangle(i * kIconSize + 2, 3, 12, 10);
            dc.DrawLine(i * kIconSize + 5, 8, i * kIconSize + 11, 8);
        }
    }
    return strip;
}

// Asked of no window: the frame metrics of a popup are not those of a frame.
int MetricOr(wxSystemMetric metric, int fallback) {
    int value = wxSystemSettings::GetMetric(metric);
    return value >= 0 ? value : fallback;
}

bool IsMousePress(wxEventType type) {
    return type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DOWN ||
           type == wxEVT_RIGHT_DCLICK || type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_DCLICK;
}

} // namespace

// --- list -------------------------------------------------------------------------------------

int CListBoxCtrl::AddString(const std::string& text) {
    m_items.push_back(Item{text, nullptr});
    SetItemCount(m_items.size());
    return static_cast<int>(m_items.size()) - 1;
}

void CListBoxCtrl::SetItemRecord(int index, std::unique_ptr<CompletionRecord> record) {
    if (index >= 0 && index < GetCount())
        m_items[static_cast<size_t>(index)].record = std::move(record);
}

int CListBoxCtrl::ItemAt(const wxPoint& point) const {
    for (size_t row = GetVisibleRowsBegin(); row < GetVisibleRowsEnd() && row < m_items.size();
         ++row)
        if (GetItemRect(row).Contains(point))
            return static_cast<int>(row);
    return -1;
}

const CompletionRecord* CListBoxCtrl::GetRecord(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_items[static_cast<size_t>(index)].record.get();
}

void CListBoxCtrl::ResetContent() {
    m_items.clear();
    SetSelection(wxNOT_FOUND);
    SetItemCount(0);
    Refresh();
}

void CListBoxCtrl::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const {
    wxRect highlight = rect;
    if (m_imageList) {
        highlight.x += kTextIndent;
        highlight.width -= kTextIndent;
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.DrawRectangle(rect);
    if (IsSelected(n)) {
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.DrawRectangle(highlight);
    }
}

void CListBoxCtrl::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    if (n >= m_items.size())
        return;
    const Item& item = m_items[n];
    wxRect textRect = rect;
    if (m_imageList) {
        textRect.x += kTextIndent;
        textRect.width -= kTextIndent;
    } else {
        textRect.y += 2;
        textRect.height -= 2;
    }
    wxColour oldText = dc.GetTextForeground();
    int oldMode = dc.GetBackgroundMode();
    dc.SetTextForeground(wxSystemSettings::GetColour(IsSelected(n) ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                     : IsEnabled() ? wxSYS_COLOUR_WINDOWTEXT
                                                                   : wxSYS_COLOUR_GRAYTEXT));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (m_imageList && item.record && item.record->image != -1)
        m_imageList->Draw(item.record->image, dc, rect.x, rect.y, wxIMAGELIST_DRAW_TRANSPARENT);
    const wxString text = wxString::FromUTF8(item.text);
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, textRect.x, textRect.y + (textRect.height - extent.y) / 2);
    dc.SetTextForeground(oldText);
    dc.SetBackgroundMode(oldMode);
}

// --- popup ------------------------------------------------------------------------------------

CListBoxEx::CListBoxEx(IShell* shell) : m_shell(shell) {
    if (m_shell)
        m_shell->RegisterPopup(this, &CListBoxEx::HookCallback);
}

CListBoxEx::~CListBoxEx() {
    if (m_shell)
        m_shell->UnregisterPopup(this);
    if (wxTheApp)
        wxTheApp->Unbind(wxEVT_ACTIVATE_APP, &CListBoxEx::OnActivateApp, this);
    HideDescriptionTip();
}

bool CListBoxEx::Create(wxWindow* owner) {
    if (!wxPopupWindow::Create(owner, wxBORDER_NONE))
        return false;
    MakeImageList();
    // The item label: made with the popup, it keeps an empty size and shows nothing.
    m_itemTip = new CTooltipEx;
    m_itemTip->Create(this);
    m_itemTip->SetFontPoint(100, wxString::FromUTF8("宋体"), false);
    m_itemTip->SetTextColor(wxColour(51, 51, 51));
    m_itemTip->SetBkColor(wxColour(232, 216, 140));
    m_itemTip->Hide();

    SetBackgroundColour(kPopupBorderColour);
    m_list = new CListBoxCtrl;
    m_list->Create(this, 0, wxPoint(kBorder, kBorder), wxSize(0, 0), wxBORDER_NONE);
    UseClassicScrollBars(m_list);
    m_list->SetImageList(&m_imageList);
    if (m_editor)
        SubclassEditor();
    SubclassList();
    if (g_fontUI.IsOk())
        m_list->SetFont(g_fontUI);
    Bind(wxEVT_SIZE, &CListBoxEx::OnSize, this);
    if (wxTheApp)
        wxTheApp->Bind(wxEVT_ACTIVATE_APP, &CListBoxEx::OnActivateApp, this);
    return true;
}

void CListBoxEx::MakeImageList() {
    const bool highColour = m_shell && m_shell->UsesHighColourIcons();
    m_imageList.Create(kIconSize, kIconSize, true, kIconCount);
    m_imageList.Add(MakeIconStrip(highColour), kMaskColour);
}

void CListBoxEx::SubclassEditor() {
    wxWeakRef<CListBoxEx> self(this);
    auto procedure = [self](wxEvent& event) {
        if (!self || !self->EditorWndProc(event))
            event.Skip();
    };
    m_editor->Bind(wxEVT_KEY_DOWN, procedure);
    m_editor->Bind(wxEVT_CHAR, procedure);
    m_editor->Bind(wxEVT_MOUSEWHEEL, procedure);
}

void CListBoxEx::SubclassList() {
    m_list->Bind(wxEVT_LEFT_DOWN, &CListBoxEx::ListWndProc, this);
    m_list->Bind(wxEVT_LEFT_DCLICK, &CListBoxEx::ListWndProc, this);
    m_list->Bind(wxEVT_MOTION, &CListBoxEx::ListWndProc, this);
}

void CListBoxEx::OnSize(wxSizeEvent& event) {
    const wxSize window = GetSize();
    const wxSize client = GetClientSize();
    // Inside the border, so that the whole scroll bar stays visible.
    if (m_list)
        PlaceList();
    wxLogTrace("completion", "%d %d %d %d", window.x, window.y, client.x, client.y);
    event.Skip();
}

void CListBoxEx::PlaceList() {
    const wxSize client = GetClientSize();
    m_list->SetSize(kBorder, kBorder, std::max(0, client.x - 2 * kBorder),
                    std::max(0, client.y - 2 * kBorder));
}

void CListBoxEx::OnActivateApp(wxActivateEvent& event) {
    if (!event.GetActive())
        Hide();
    event.Skip();
}

void CListBoxEx::ShowAt(const wxPoint& point, int start, int end) {
    if (!m_list || m_list->GetCount() == 0)
        return;
    wxClientDC dc(m_list);
    dc.SetFont(m_list->GetFont());
    int widest = 0;
    std::vector<int> heights;
    for (int i = 0; i < m_list->GetCount(); ++i) {
        widest = std::max(widest, dc.GetTextExtent(wxString::FromUTF8(m_list->GetText(i))).x);
        heights.push_back(CListBoxCtrl::kRowHeight);
    }
    PopupMetrics metrics;
    metrics.borderX = kBorder;
    metrics.borderY = kBorder;
    metrics.frameX = MetricOr(wxSYS_FRAMESIZE_X, 4);
    metrics.vscrollX = MetricOr(wxSYS_VSCROLL_X, 17);
    m_wordStart = start;
    m_wordEnd = end;
    m_pointerInside = 0;
    SetSize(point.x, point.y, PopupWidth(widest, metrics), PopupHeight(heights, metrics));
    PlaceList();
    m_list->ScrollToRow(0);
    Show();
    Raise();
    if (m_editor)
        m_editor->SetFocus();
}

void CListBoxEx::Hide() {
    HideDescriptionTip();
    if (!IsShown()) {
        wxPopupWindow::Hide();
        return; // a hidden window has no place on the screen to ask for
    }
    const wxRect covered = GetScreenRect();
    wxPopupWindow::Hide();
    // The editor's scroll-bar strip under it kept the popup's pixels: drawn again.
    if (m_editor)
        RedrawScreenArea(m_editor, covered);
}

void CListBoxEx::InsertSelection(int index) {
    if (!m_list || m_list->GetCount() == 0 || index < 0)
        return;
    const CompletionRecord* record = m_list->GetRecord(index);
    auto* editor = dynamic_cast<CScintillaCtrl*>(m_editor);
    if (!record || !record->symbol || !editor)
        return;
    // A stale range (the text changed without a refresh) must not cut into other text.
    if (m_wordStart < 0 || m_wordStart >= m_wordEnd || m_wordEnd > editor->GetLength())
        return;
    editor->Send(SCI_SETSELECTIONSTART, m_wordStart);
    editor->Send(SCI_SETSELECTIONEND, m_wordEnd);
    m_inserting = 1;
    const int indent = editor->GetLineIndentation(editor->LineFromPosition(m_wordStart));
    CompletionInsertion insertion = PrepareCompletionInsertion(record->symbol->data, indent);
    editor->ReplaceSel(insertion.text);
    // The text went in with the document's line ends; the caret counts them.
    const std::string beforeCaret = ConvertLineEnds(
        std::string_view(insertion.text).substr(0, static_cast<size_t>(insertion.caret)),
        editor->GetEolText());
    const int caret = m_wordStart + static_cast<int>(beforeCaret.size());
    editor->Send(SCI_SETCURRENTPOS, caret);
    editor->Send(SCI_SETSELECTIONSTART, caret);
    editor->Send(SCI_SETSELECTIONEND, caret);
    m_inserting = 0;
}

void CListBoxEx::ShowItemTip(int index) {
    if (!m_list || index < 0 || index >= m_list->GetCount())
        return;
    const CompletionRecord* record = m_list->GetRecord(index);
    if (!record || !record->symbol)
        return;
    const wxRect item = m_list->GetItemRect(static_cast<size_t>(index));
    const int top = m_list->ClientToScreen(item.GetPosition()).y;
    if (record->symbol->tip.empty()) {
        HideDescriptionTip();
        return;
    }
    ShowDescriptionTipBeside(this, record->symbol->tip, GetScreenRect(), top);
}

void CListBoxEx::MoveSelection(bool down) {
    const int current = m_list->GetSelection();
    const int next = StepSelection(current, m_list->GetCount(), down);
    if (next == current)
        return;
    m_list->SetSelection(next);
    ShowItemTip(next);
}

bool CListBoxEx::EditorWndProc(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KEY_DOWN)
        return OnEditorKeyDown(static_cast<wxKeyEvent&>(event));
    if (type == wxEVT_CHAR)
        return OnEditorChar(static_cast<wxKeyEvent&>(event));
    if (type == wxEVT_MOUSEWHEEL)
        return OnEditorWheel(static_cast<wxMouseEvent&>(event));
    return false;
}

void CListBoxEx::ListWndProc(wxMouseEvent& event) {
    if (event.GetEventType() == wxEVT_MOTION)
        OnListMotion(event);
    else
        OnListMouse(event);
}

bool CListBoxEx::OnEditorKeyDown(wxKeyEvent& event) {
    // The character of the Enter that chose an item would have come before any other key.
    m_swallowEnter = 0;
    if (!IsShown() || !m_list)
        return false;
    switch (event.GetKeyCode()) {
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        MoveSelection(true);
        return true;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        MoveSelection(false);
        return true;
    case WXK_ESCAPE:
        Hide();
        return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: {
        // Enter completes only an item the author moved to; otherwise it ends the line.
        const int selected = m_list->GetSelection();
        if (selected == wxNOT_FOUND) {
            Hide();
            return false;
        }
        InsertSelection(selected);
        Hide();
        m_swallowEnter = 1;
        return true;
    }
    default:
        return false;
    }
}

bool CListBoxEx::OnEditorChar(wxKeyEvent& event) {
    const bool carriageReturn = event.GetKeyCode() == WXK_RETURN;
    if (IsShown())
        return carriageReturn;
    if (carriageReturn && m_swallowEnter) {
        m_swallowEnter = 0;
        return true;
    }
    return false;
}

bool CListBoxEx::OnEditorWheel(wxMouseEvent& event) {
    if (!IsShown() || !m_list)
        return false;
    if (event.GetWheelRotation() < 0)
        MoveSelection(true);
    else if (event.GetWheelRotation() > 0)
        MoveSelection(false);
    return true;
}

void CListBoxEx::OnListMotion(wxMouseEvent& event) {
    const bool inside = wxRect(m_list->GetSize()).Contains(event.GetPosition());
    if (inside && !m_pointerInside) {
        m_pointerInside = 1;
        m_savedCursor = m_list->GetCursor();
        m_list->SetCursor(wxCursor(wxCURSOR_ARROW));
    } else if (!inside && m_pointerInside) {
        m_pointerInside = 0;
        m_list->SetCursor(m_savedCursor);
    }
    event.Skip(); // moving does not select: the list's own handling only tracks the pointer
}

void CListBoxEx::OnListMouse(wxMouseEvent& event) {
    const wxPoint inPopup = ScreenToClient(m_list->ClientToScreen(event.GetPosition()));
    if (!wxRect(GetSize()).Contains(inPopup)) {
        Hide();
        return;
    }
    const int index = m_list->ItemAt(event.GetPosition());
    if (index < 0)
        return;
    m_list->SetSelection(index);
    if (event.GetEventType() == wxEVT_LEFT_DCLICK) {
        Hide();
        InsertSelection(index);
    } else {
        ShowItemTip(index);
    }
}

bool CListBoxEx::HookCallback(void* popup, wxEvent& event) {
    auto* self = static_cast<CListBoxEx*>(popup);
    if (!IsMousePress(event.GetEventType()))
        return true;
    if (self->m_list && event.GetEventObject() != self->m_list && self->IsShown())
        self->Hide();
    return true;
}
