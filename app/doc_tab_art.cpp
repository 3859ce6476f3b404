#include "app/doc_tab_art.h"

#include <algorithm>
#include <map>
#include <tuple>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/menu.h>
#include <wx/window.h>

#include "platform/command_ids.h"

namespace {

template <class Base> class DocumentTabArt : public Base {
public:
    wxAuiTabArt* Clone() override {
        auto* art = new DocumentTabArt<Base>;
        art->SetFlags(this->m_flags);
        art->SetNormalFont(this->m_normalFont);
        art->SetSelectedFont(this->m_selectedFont);
        art->SetMeasuringFont(this->m_measuringFont);
        if (m_base.IsOk())
            art->SetColour(m_base);
        if (m_active.IsOk())
            art->SetActiveColour(m_active);
        return art;
    }

    // The colours are kept here too: the simple art keeps only brushes made from them.
    void SetColour(const wxColour& colour) override {
        m_base = colour;
        Base::SetColour(colour);
    }
    void SetActiveColour(const wxColour& colour) override {
        m_active = colour;
        Base::SetActiveColour(colour);
    }

    // A tab's size is measured once per text and state: the strip measures every tab at every
    // paint, each through the text layout of the font.
    wxSize GetTabSize(wxDC& dc, wxWindow* wnd, const wxString& caption,
                      const wxBitmapBundle& bitmap, bool active, int closeButtonState,
                      int* xExtent) override {
        const SizeKey key{
            caption, active, closeButtonState, bitmap.IsOk(), this->m_fixedTabWidth, this->m_flags};
        auto found = m_sizes.find(key);
        if (found == m_sizes.end()) {
            if (m_sizes.size() >= kMaxSizes)
                m_sizes.clear();
            int extent = 0;
            const wxSize size =
                Base::GetTabSize(dc, wnd, caption, bitmap, active, closeButtonState, &extent);
            found = m_sizes.emplace(key, MeasuredTab{size, extent}).first;
        }
        if (xExtent)
            *xExtent = found->second.extent;
        return found->second.size;
    }
    // What a size depends on besides the tab's own text and state.
    void SetFlags(unsigned int flags) override {
        m_sizes.clear();
        Base::SetFlags(flags);
    }
    void SetNormalFont(const wxFont& font) override {
        m_sizes.clear();
        Base::SetNormalFont(font);
    }
    void SetSelectedFont(const wxFont& font) override {
        m_sizes.clear();
        Base::SetSelectedFont(font);
    }
    void SetMeasuringFont(const wxFont& font) override {
        m_sizes.clear();
        Base::SetMeasuringFont(font);
    }
    size_t MeasuredSizes() const { return m_sizes.size(); }

    int ShowDropDown(wxWindow* wnd, const wxAuiNotebookPageArray& pages, int active) override {
        return ShowDocumentList(wnd, pages, active);
    }

    // A drawing of the strip starts with its background: what it shows of the active tab is
    // looked at once it is drawn.
    void DrawBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override {
        Base::DrawBackground(dc, wnd, rect);
        m_activeTab = wxRect();
        m_room = rect.GetRight() + 1;
        if (!m_checkQueued) {
            m_checkQueued = true;
            wnd->CallAfter([this, wnd] {
                m_checkQueued = false;
                KeepActiveTabWhole(wnd);
            });
        }
    }
    void DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& inRect,
                 int closeButtonState, wxRect* outTabRect, wxRect* outButtonRect,
                 int* xExtent) override {
        Base::DrawTab(dc, wnd, page, inRect, closeButtonState, outTabRect, outButtonRect, xExtent);
        if (page.active && outTabRect)
            m_activeTab = *outTabRect;
    }
    void DrawButton(wxDC& dc, wxWindow* wnd, const wxRect& inRect, int bitmapId, int buttonState,
                    int orientation, wxRect* outRect) override {
        Base::DrawButton(dc, wnd, inRect, bitmapId, buttonState, orientation, outRect);
        if (orientation == wxRIGHT && outRect)
            m_room = std::min(m_room, outRect->x);
    }

private:
    // The strip scrolls its tabs only as far as its own reckoning says, which misses the
    // buttons that appear once it is full: a new tab at its right end showed half, or not at
    // all. The active tab is shown whole: the strip scrolls on by a tab until it is.
    void KeepActiveTabWhole(wxWindow* wnd) {
        auto* strip = dynamic_cast<wxAuiTabCtrl*>(wnd);
        if (!strip || m_room <= 0)
            return;
        const int active = strip->GetActivePage();
        const size_t offset = strip->GetTabOffset();
        if (active < 0)
            return;
        if (static_cast<size_t>(active) < offset) {
            strip->SetTabOffset(active);
            strip->Refresh();
        } else if (static_cast<size_t>(active) > offset &&
                   (m_activeTab.IsEmpty() || m_activeTab.GetRight() >= m_room)) {
            strip->SetTabOffset(offset + 1);
            strip->Refresh();
        }
    }

    // (text, active, close button's state, with a picture, fixed width, flags)
    using SizeKey = std::tuple<wxString, bool, int, bool, int, unsigned int>;
    struct MeasuredTab {
        wxSize size;
        int extent;
    };
    static constexpr size_t kMaxSizes = 256;
    std::map<SizeKey, MeasuredTab> m_sizes;

    wxColour m_base;
    wxColour m_active;
    wxRect m_activeTab; // as last drawn; empty when it was not
    int m_room = 0;     // up to the buttons at the strip's right end
    bool m_checkQueued = false;
};

} // namespace

std::unique_ptr<wxMenu> CreateDocumentListMenu(const wxAuiNotebookPageArray& pages, int active) {
    auto menu = std::make_unique<wxMenu>();
    for (size_t i = 0; i < pages.GetCount(); ++i) {
        wxString caption = pages.Item(i).caption;
        // A "&" in a file name is text, not a mnemonic.
        caption.Replace("&", "&&");
        wxMenuItem* item = menu->AppendCheckItem(wxID_ANY, caption);
        if (static_cast<int>(i) == active)
            item->Check(true);
    }
    if (menu->GetMenuItemCount())
        menu->AppendSeparator();
    menu->Append(WxId(ID_WINDOW_MANAGER), wxString::FromUTF8(CommandMenuText(ID_WINDOW_MANAGER)));
    return menu;
}

int ShowDocumentList(wxWindow* tabs, const wxAuiNotebookPageArray& pages, int active) {
    std::unique_ptr<wxMenu> menu = CreateDocumentListMenu(pages, active);
    int chosen = -1;
    bool windows = false;
    menu->Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
        size_t position = 0;
        if (event.GetId() == WxId(ID_WINDOW_MANAGER))
            windows = true;
        else if (menu->FindChildItem(event.GetId(), &position) && position < pages.GetCount())
            chosen = static_cast<int>(position);
    });
    tabs->PopupMenu(menu.get(), 0, tabs->GetClientSize().y);
    if (windows && wxTheApp && wxTheApp->GetTopWindow())
        wxQueueEvent(wxTheApp->GetTopWindow(),
                     new wxCommandEvent(wxEVT_MENU, WxId(ID_WINDOW_MANAGER)));
    return chosen;
}

wxAuiTabArt* CreateDocumentTabArt(bool simple) {
    if (simple)
        return new DocumentTabArt<wxAuiSimpleTabArt>;
    return new DocumentTabArt<wxAuiGenericTabArt>;
}
