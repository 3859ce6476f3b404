#include "app/doc_tab_art.h"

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

    int ShowDropDown(wxWindow* wnd, const wxAuiNotebookPageArray& pages, int active) override {
        return ShowDocumentList(wnd, pages, active);
    }

private:
    wxColour m_base;
    wxColour m_active;
};

} // namespace

std::unique_ptr<wxMenu> CreateDocumentListMenu(const wxAuiNotebookPageArray& pages, int active) {
    auto menu = std::make_unique<wxMenu>();
    for (size_t i = 0; i < pages.GetCount(); ++i) {
        wxString caption = pages.Item(i).caption;
        // A "&" in a file name is text, not a mnemonic.
        caption.Replace("&", "&&");
        menu->AppendCheckItem(kDocumentListFirstId + static_cast<int>(i), caption);
        if (static_cast<int>(i) == active)
            menu->Check(kDocumentListFirstId + static_cast<int>(i), true);
    }
    if (menu->GetMenuItemCount())
        menu->AppendSeparator();
    menu->Append(WxId(ID_WINDOW_MANAGER), wxString::FromUTF8("窗口(&W)..."));
    return menu;
}

int ShowDocumentList(wxWindow* tabs, const wxAuiNotebookPageArray& pages, int active) {
    std::unique_ptr<wxMenu> menu = CreateDocumentListMenu(pages, active);
    int chosen = -1;
    bool windows = false;
    menu->Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
        if (event.GetId() == WxId(ID_WINDOW_MANAGER))
            windows = true;
        else
            chosen = event.GetId() - kDocumentListFirstId;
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
