#include "editor/toolbox_ctrl.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "editor/core/palette_items.h"
#include "editor/palette_icons.h"

namespace {

wxColour FromColorRef(unsigned long colorref) { // 0x00BBGGRR
    return wxColour(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

int RowHeight(const CToolElement* element) {
    return element->IsGroup() ? kPaletteGroupRowHeight : kPaletteItemRowHeight;
}

} // namespace

// --- CToolElement -------------------------------------------------------------------------------

CToolElement::CToolElement(const std::string& name)
    : m_name(name), m_isGroup(true), m_expanded(true) {}

CToolElement::CToolElement(const std::string& name, int type, int iconId)
    : m_name(name), m_type(type), m_icon(PaletteIcon(iconId)) {}

CToolElement::~CToolElement() = default;

bool CToolElement::AddSubItem(CToolElement* item) {
    if (!m_isGroup || !item || item->m_isGroup || item->m_parent || item == this)
        return false;
    if (m_owner)
        for (const auto& group : m_owner->m_groups)
            if (group.get() == item)
                return false;
    item->m_parent = this;
    item->m_owner = m_owner;
    m_children.emplace_back(item);
    return true;
}

void CToolElement::SetOwner(CToolBoxCtrl* owner) {
    m_owner = owner;
    for (auto& child : m_children)
        child->SetOwner(owner);
}

bool CToolElement::IsSelected() const {
    return m_owner && m_owner->GetSelected() == this;
}

bool CToolElement::IsHighlighted() const {
    return m_owner && m_owner->GetHover() == this;
}

void CToolElement::OnDrawExpandBox(wxDC& dc, const wxRect& cell) {
    if (!m_owner)
        return;
    int half = std::min(cell.width, 9) / 2;
    wxRect box(cell.x + cell.width / 2 - half, cell.y + cell.height / 2 - half, 2 * half + 1,
               2 * half + 1);
    bool open = m_expanded && !m_children.empty();
    wxRendererNative::Get().DrawTreeItemButton(m_owner, dc, box,
                                               open ? int(wxCONTROL_EXPANDED) : 0);
}

void CToolElement::OnDrawIcon(wxDC& dc, const wxRect& cell) {
    if (!m_isGroup && m_icon.IsOk())
        dc.DrawBitmap(m_icon, cell.x + 3, m_rect.y + 2, true);
}

void CToolElement::OnDrawName(wxDC& dc, const wxRect& cell) {
    wxRect text = cell;
    text.Deflate(3, 0);
    if (text.width <= 0)
        return;
    wxString name = wxControl::Ellipsize(wxString::FromUTF8(m_name), dc, wxELLIPSIZE_END,
                                         text.width, wxELLIPSIZE_FLAGS_NONE);
    dc.DrawLabel(name, text, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

// --- CToolBoxCtrl -------------------------------------------------------------------------------

CToolBoxCtrl::CToolBoxCtrl() = default;

CToolBoxCtrl::~CToolBoxCtrl() {
    m_selected = m_hover = nullptr;
    m_groups.clear();
}

bool CToolBoxCtrl::Create(long style, const wxRect& rect, wxWindow* parent, int id) {
    if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(),
                          style | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS))
        return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    m_fontBold = m_font.Bold();
    m_background = GetBackgroundColour();
    m_backgroundBrush = wxBrush(m_background);
    Bind(wxEVT_PAINT, &CToolBoxCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CToolBoxCtrl::OnSize, this);
    Bind(wxEVT_MOTION, &CToolBoxCtrl::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &CToolBoxCtrl::OnLeave, this);
    Bind(wxEVT_LEFT_DOWN, &CToolBoxCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CToolBoxCtrl::OnLeftDClick, this);
    Bind(wxEVT_MOUSEWHEEL, &CToolBoxCtrl::OnWheel, this);
    Bind(wxEVT_SCROLLWIN_TOP, &CToolBoxCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &CToolBoxCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &CToolBoxCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &CToolBoxCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &CToolBoxCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CToolBoxCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CToolBoxCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &CToolBoxCtrl::OnScroll, this);
    Bind(wxEVT_DESTROY, &CToolBoxCtrl::OnDestroy, this);
    AdjustLayout();
    return true;
}

void CToolBoxCtrl::InitColors() {
    m_colorsSet = true;
    m_background = FromColorRef(0xF6F6F6);
    m_selectFill = FromColorRef(0xE8E6E1);
    m_hoverFill = FromColorRef(0xEED2C1);
    m_frame = FromColorRef(0xC56A31);
    m_groupBand = FromColorRef(0xC6D7D9);
    m_backgroundBrush = wxBrush(m_background);
    Refresh();
}

int CToolBoxCtrl::AddGroup(CToolElement* group) {
    if (!group || !group->IsGroup())
        return -1;
    for (const auto& existing : m_groups)
        if (existing.get() == group)
            return -1;
    group->SetOwner(this);
    m_groups.emplace_back(group);
    AdjustLayout();
    if (GetHandle())
        RefreshElement(group);
    return static_cast<int>(m_groups.size()) - 1;
}

void CToolBoxCtrl::SelectDefaultItem() {
    for (const auto& group : m_groups)
        for (const auto& item : group->GetChildren())
            if (item->GetType() == kPaletteDefaultType) {
                CToolElement* old = m_selected;
                m_selected = item.get();
                RefreshElement(old);
                RefreshElement(m_selected);
                return;
            }
}

int CToolBoxCtrl::CountRows() const {
    int rows = 0;
    for (const auto& group : m_groups) {
        ++rows;
        if (group->IsExpanded())
            for (const auto& item : group->GetChildren())
                rows += item->IsVisible() ? 1 : 0;
    }
    return rows;
}

std::vector<CToolElement*> CToolBoxCtrl::RowElements() const {
    std::vector<CToolElement*> rows;
    for (const auto& group : m_groups) {
        rows.push_back(group.get());
        for (const auto& item : group->GetChildren())
            rows.push_back(item.get());
    }
    return rows;
}

void CToolBoxCtrl::AdjustLayout() {
    m_rowsArea = GetClientRect();
    m_scroll = ComputePaletteScroll(m_rowsArea.height, CountRows(), m_scroll.position);
    SetScrollbar(wxVERTICAL, m_scroll.position, m_scroll.pageRows, m_scroll.totalRows);

    std::vector<CToolElement*> elements = RowElements();
    std::vector<PaletteRow> rows;
    for (CToolElement* element : elements) {
        bool shown =
            element->IsVisible() && (!element->GetParent() || element->GetParent()->IsExpanded());
        rows.push_back(PaletteRow{element->IsGroup(), shown});
    }
    PaletteRect list{m_rowsArea.x, m_rowsArea.y, m_rowsArea.width, m_rowsArea.height};
    std::vector<PaletteRect> rects = LayoutPaletteRows(rows, list, m_scroll.position);
    for (size_t i = 0; i < elements.size(); ++i) {
        const PaletteRect& r = rects[i];
        elements[i]->m_rect = r.IsEmpty() ? wxRect() : wxRect(r.x, r.y, r.width, r.height);
    }
    Refresh();
}

CToolElement* CToolBoxCtrl::HitTest(const wxPoint& point) const {
    for (const auto& group : m_groups)
        if (!group->GetRect().IsEmpty() && group->GetRect().Contains(point))
            return group.get();
    for (const auto& group : m_groups) {
        if (!group->IsExpanded())
            continue;
        for (const auto& item : group->GetChildren())
            if (!item->GetRect().IsEmpty() && item->GetRect().Contains(point))
                return item.get();
    }
    return nullptr;
}

void CToolBoxCtrl::RefreshElement(CToolElement* element) {
    if (element && !element->GetRect().IsEmpty() && GetHandle())
        RefreshRect(element->GetRect());
}

void CToolBoxCtrl::ClickAt(const wxPoint& point) {
    CToolElement* hit = HitTest(point);
    if (!hit)
        return;
    if (!hit->IsEnabled())
        return;
    if (hit != m_selected) {
        CToolElement* old = m_selected;
        m_selected = hit;
        RefreshElement(hit);
        RefreshElement(old);
    }
    if (hit->IsGroup()) {
        if (hit->GetChildren().empty())
            return;
        hit->m_expanded = !hit->m_expanded;
        AdjustLayout();
        return;
    }
    if (m_onClick)
        m_onClick(*hit);
}

int CToolBoxCtrl::ScrollTo(PaletteScrollAction action, int thumb) {
    int target = PaletteScrollTarget(m_scroll, action, thumb);
    if (target != m_scroll.position) {
        m_scroll.position = target;
        AdjustLayout();
    }
    return m_scroll.position;
}

// --- drawing ------------------------------------------------------------------------------------

void CToolBoxCtrl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    OnFillBackground(dc, GetClientRect());
    dc.SetFont(m_font);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    OnDrawList(dc);
}

void CToolBoxCtrl::OnFillBackground(wxDC& dc, const wxRect& client) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(m_colorsSet ? m_backgroundBrush : wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(client);
}

void CToolBoxCtrl::OnDrawList(wxDC& dc) {
    for (const auto& group : m_groups)
        if (!OnDrawElement(dc, group.get()))
            return;
}

bool CToolBoxCtrl::OnDrawElement(wxDC& dc, CToolElement* element) {
    const wxRect& r = element->GetRect();
    int listBottom = m_rowsArea.GetBottom() + 1;
    if (!r.IsEmpty()) {
        if (r.y >= listBottom)
            return false;
        auto clipped = [&](wxRect cell) {
            int bottom = std::min(cell.GetBottom() + 1, listBottom);
            cell.height = std::max(bottom - cell.y, 0);
            return cell;
        };
        bool selected = element->IsSelected();
        bool hover = !selected && element->IsHighlighted();
        if (selected || hover) {
            dc.SetPen(wxPen(m_frame));
            dc.SetBrush(wxBrush(selected ? m_selectFill : m_hoverFill));
            dc.DrawRectangle(r);
        } else if (element->IsGroup()) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(m_colorsSet ? m_groupBand : GetBackgroundColour()));
            dc.DrawRectangle(wxRect(r).Deflate(1));
        }
        int h = RowHeight(element);
        if (element->IsGroup()) {
            wxRect box =
                clipped(wxRect(r.x, r.y, std::max(kPaletteGroupRowHeight - r.x, 0), r.height));
            wxDCClipper clip(dc, box);
            element->OnDrawExpandBox(dc, box);
        }
        dc.SetTextForeground(element->IsEnabled()
                                 ? GetForegroundColour()
                                 : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        {
            wxRect icon = clipped(wxRect(r.x, r.y, h, r.height));
            wxDCClipper clip(dc, icon);
            element->OnDrawIcon(dc, icon);
        }
        {
            // The name cell starts at twice the row's left edge plus the icon cell.
            int left = 2 * r.x + h;
            wxRect name =
                clipped(wxRect(left, r.y, std::max(r.GetRight() + 1 - left, 0), r.height));
            wxDCClipper clip(dc, name);
            dc.SetFont(element->IsGroup() ? m_fontBold : m_font);
            element->OnDrawName(dc, name);
            dc.SetFont(m_font);
        }
    }
    if (element->IsGroup() && element->IsExpanded())
        for (const auto& item : element->GetChildren())
            if (!OnDrawElement(dc, item.get()))
                return false;
    return true;
}

// --- events -------------------------------------------------------------------------------------

void CToolBoxCtrl::OnSize(wxSizeEvent& event) {
    AdjustLayout();
    event.Skip();
}

void CToolBoxCtrl::OnMotion(wxMouseEvent& event) {
    CToolElement* hit = HitTest(event.GetPosition());
    if (hit != m_hover) {
        CToolElement* old = m_hover;
        m_hover = hit;
        RefreshElement(old);
        RefreshElement(hit);
    }
    event.Skip();
}

void CToolBoxCtrl::OnLeave(wxMouseEvent& event) {
    CToolElement* old = m_hover;
    m_hover = nullptr;
    RefreshElement(old);
    event.Skip();
}

void CToolBoxCtrl::OnLeftDown(wxMouseEvent& event) {
    ClickAt(event.GetPosition());
    event.Skip();
}

void CToolBoxCtrl::OnLeftDClick(wxMouseEvent& event) {
    // The second press of a double click: a group toggles again, an item was already taken by
    // the first press and is not inserted twice.
    CToolElement* hit = HitTest(event.GetPosition());
    if (hit && hit->IsGroup())
        ClickAt(event.GetPosition());
    event.Skip();
}

void CToolBoxCtrl::OnWheel(wxMouseEvent& event) {
    int lines = event.GetWheelRotation() / std::max(event.GetWheelDelta(), 1);
    for (int i = 0; i < std::abs(lines) * std::max(event.GetLinesPerAction(), 1); ++i)
        ScrollTo(lines > 0 ? PaletteScrollAction::kLineUp : PaletteScrollAction::kLineDown);
}

void CToolBoxCtrl::OnScroll(wxScrollWinEvent& event) {
    if (event.GetOrientation() != wxVERTICAL)
        return;
    wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_LINEUP)
        ScrollTo(PaletteScrollAction::kLineUp);
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        ScrollTo(PaletteScrollAction::kLineDown);
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        ScrollTo(PaletteScrollAction::kPageUp);
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        ScrollTo(PaletteScrollAction::kPageDown);
    else if (type == wxEVT_SCROLLWIN_TOP)
        ScrollTo(PaletteScrollAction::kTop);
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        ScrollTo(PaletteScrollAction::kBottom);
    else
        ScrollTo(PaletteScrollAction::kThumb, event.GetPosition());
}

void CToolBoxCtrl::OnDestroy(wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == this) {
        m_selected = m_hover = nullptr;
        m_groups.clear();
    }
    event.Skip();
}
