#pragma once

// The palette control: an owner-drawn, vertically scrolling list of collapsible groups of
// items, each item a 16 x 16 icon and a name. Clicking an item selects it and calls the click
// handler its owner set; clicking a group expands or collapses it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/event.h>
#include <wx/font.h>
#include <wx/window.h>

#include "editor/core/palette_layout.h"

class CToolBoxCtrl;
class wxDC;

// One group or item of the palette. A group owns its items; the control owns its groups.
class CToolElement {
public:
    // A group.
    explicit CToolElement(const std::string& name);
    // An item with its type value and icon resource id.
    CToolElement(const std::string& name, int type, int iconId);
    virtual ~CToolElement();
    CToolElement(const CToolElement&) = delete;
    CToolElement& operator=(const CToolElement&) = delete;

    // Appends an item to this group, taking it over. False (the caller keeps it) when this is
    // not a group, or the item is a group or already belongs to a group.
    bool AddSubItem(CToolElement* item);

    virtual bool IsSelected() const;
    virtual bool IsHighlighted() const;
    virtual void OnDrawExpandBox(wxDC& dc, const wxRect& cell);
    virtual void OnDrawIcon(wxDC& dc, const wxRect& cell);
    virtual void OnDrawName(wxDC& dc, const wxRect& cell);

    const std::string& GetName() const { return m_name; }
    int GetType() const { return m_type; }
    bool IsGroup() const { return m_isGroup; }
    bool IsEnabled() const { return m_enabled; }
    bool IsVisible() const { return m_visible; }
    bool IsExpanded() const { return m_expanded; }
    const wxRect& GetRect() const { return m_rect; }
    CToolElement* GetParent() const { return m_parent; }
    CToolBoxCtrl* GetOwner() const { return m_owner; }
    const std::vector<std::unique_ptr<CToolElement>>& GetChildren() const { return m_children; }
    const wxBitmap& GetIcon() const { return m_icon; }

private:
    friend class CToolBoxCtrl;
    void SetOwner(CToolBoxCtrl* owner);

    std::string m_name;
    int m_type = 0;
    bool m_isGroup = false;
    wxBitmap m_icon;
    wxRect m_rect;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_expanded = false;
    CToolBoxCtrl* m_owner = nullptr;
    CToolElement* m_parent = nullptr;
    std::vector<std::unique_ptr<CToolElement>> m_children;
};

class CToolBoxCtrl : public wxWindow {
public:
    CToolBoxCtrl();
    ~CToolBoxCtrl() override;

    virtual bool Create(long style, const wxRect& rect, wxWindow* parent, int id);
    void InitColors();

    // Adds a group, taking it over, and returns its index; -1 (the caller keeps it) when the
    // group is already here or is not a group.
    int AddGroup(CToolElement* group);
    // Selects the first item whose type value is the default one ("按钮").
    void SelectDefaultItem();

    virtual void AdjustLayout();

    CToolElement* GetSelected() const { return m_selected; }
    CToolElement* GetHover() const { return m_hover; }
    const std::vector<std::unique_ptr<CToolElement>>& GetGroups() const { return m_groups; }
    const PaletteScroll& GetScroll() const { return m_scroll; }
    // The element whose row holds the point (client coordinates), or null.
    CToolElement* HitTest(const wxPoint& point) const;

    // What a press of the left button at the point does (also used by the mouse handler).
    void ClickAt(const wxPoint& point);
    // Called with the item (never a group) a click selected.
    void SetClickHandler(std::function<void(CToolElement& item)> handler) {
        m_onClick = std::move(handler);
    }
    // Scrolls as the scroll bar asks; returns the new position.
    int ScrollTo(PaletteScrollAction action, int thumb = 0);

    const wxFont& GetGroupFont() const { return m_fontBold; }

protected:
    // Each returns false once drawing should stop (an element below the list's bottom).
    virtual bool OnDrawElement(wxDC& dc, CToolElement* element);
    virtual void OnFillBackground(wxDC& dc, const wxRect& client);
    virtual void OnDrawList(wxDC& dc);

private:
    friend class CToolElement;

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnDestroy(wxWindowDestroyEvent& event);

    void RefreshElement(CToolElement* element);
    int CountRows() const;
    // Rows in drawing order with their elements.
    std::vector<CToolElement*> RowElements() const;

    std::vector<std::unique_ptr<CToolElement>> m_groups;
    std::function<void(CToolElement& item)> m_onClick;
    CToolElement* m_selected = nullptr;
    CToolElement* m_hover = nullptr;
    wxRect m_rowsArea;
    PaletteScroll m_scroll;
    wxFont m_font;
    wxFont m_fontBold;
    bool m_colorsSet = false;
    wxColour m_background, m_selectFill, m_hoverFill, m_frame, m_groupBand;
    wxBrush m_backgroundBrush;
};
