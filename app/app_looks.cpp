#include "app/app_looks.h"

#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/aui/framemanager.h>
#include <wx/dc.h>

#include "app/doc_tab_art.h"
#include "platform/command_ids.h"

namespace {

struct LookScheme {
    int id;
    bool simpleTabs;        // flat tabs (the classic looks) or rounded gradient tabs
    unsigned background;    // dock background, sashes and tab area
    unsigned activeCaption; // caption gradient start
    unsigned activeCaptionEnd;
    unsigned inactiveCaption;
    unsigned captionText;
    unsigned barTop; // toolbar gradient, top to bottom
    unsigned barBottom;
    unsigned gripper;
    int gradient;
    int captionSize;
    int sashSize;
};

// Colours as 0xRRGGBB.
constexpr LookScheme kSchemes[] = {
    {ID_VIEW_APPLOOK_WIN_2000, true, 0xD4D0C8, 0x0A246A, 0xA6CAF0, 0x808080, 0xFFFFFF, 0xD4D0C8,
     0xD4D0C8, 0x808080, wxAUI_GRADIENT_HORIZONTAL, 18, 4},
    {ID_VIEW_APPLOOK_OFF_XP, true, 0xF0F0EC, 0x7B8CB5, 0x7B8CB5, 0xD8D5CC, 0xFFFFFF, 0xF7F6F3,
     0xE5E3DB, 0x8D8A80, wxAUI_GRADIENT_NONE, 18, 4},
    {ID_VIEW_APPLOOK_WIN_XP, false, 0xECE9D8, 0x0054E3, 0x3D95FF, 0x7A96DF, 0xFFFFFF, 0xFEFEFB,
     0xE3E0CF, 0xA3A08E, wxAUI_GRADIENT_VERTICAL, 21, 5},
    {ID_VIEW_APPLOOK_OFF_2003, false, 0xC3DAF9, 0x3B5998, 0x8DB2E3, 0xC4D9F7, 0xFFFFFF, 0xE3EFFF,
     0x87ADE4, 0x274B8A, wxAUI_GRADIENT_VERTICAL, 20, 5},
    {ID_VIEW_APPLOOK_VS_2005, false, 0xEEEDE5, 0x3169C6, 0x99B4E0, 0xCCC7BA, 0xFFFFFF, 0xFAFAF7,
     0xDAD8CC, 0xA19D8C, wxAUI_GRADIENT_HORIZONTAL, 19, 4},
    {ID_VIEW_APPLOOK_OFF_2007_BLUE, false, 0xBFDBFF, 0x5A8BD2, 0xC5DCF8, 0xDCE8F7, 0x15428B,
     0xE3EEFC, 0xAECCF3, 0x6F9DD9, wxAUI_GRADIENT_VERTICAL, 22, 5},
    {ID_VIEW_APPLOOK_OFF_2007_BLACK, false, 0x535353, 0x3B3B3B, 0x8C8C8C, 0x6E6E6E, 0xFFFFFF,
     0x9A9A9A, 0x4A4A4A, 0x2A2A2A, wxAUI_GRADIENT_VERTICAL, 22, 5},
    {ID_VIEW_APPLOOK_OFF_2007_SILVER, false, 0xD0D4DD, 0x8E99AC, 0xE4E7EE, 0xC9CED9, 0x2A2F3A,
     0xF2F3F6, 0xC4C9D4, 0x7C8597, wxAUI_GRADIENT_VERTICAL, 22, 5},
    {ID_VIEW_APPLOOK_OFF_2007_AQUA, false, 0xC9E0E6, 0x4D9AAE, 0xC7E6EC, 0xD6E8EC, 0x103C47,
     0xE6F2F5, 0xA6CFD9, 0x4D8796, wxAUI_GRADIENT_VERTICAL, 22, 5},
};

wxColour Colour(unsigned rgb) {
    return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

const LookScheme& SchemeOf(int look) {
    for (const LookScheme& scheme : kSchemes)
        if (scheme.id == look)
            return scheme;
    return kSchemes[5]; // Office 2007, its default style
}

// Toolbar art in the look's colours: a gradient band and a dotted gripper.
class LookToolBarArt : public wxAuiDefaultToolBarArt {
public:
    explicit LookToolBarArt(const LookScheme& scheme) : m_scheme(scheme) {}

    wxAuiToolBarArt* Clone() override {
        auto* art = new LookToolBarArt(m_scheme);
        art->SetFlags(m_flags);
        art->SetTextOrientation(m_textOrientation);
        return art;
    }

    void DrawBackground(wxDC& dc, wxWindow*, const wxRect& rect) override {
        dc.GradientFillLinear(rect, Colour(m_scheme.barTop), Colour(m_scheme.barBottom), wxSOUTH);
    }

    void DrawPlainBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override {
        DrawBackground(dc, wnd, rect);
    }

    void DrawGripper(wxDC& dc, wxWindow*, const wxRect& rect) override {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(Colour(m_scheme.gripper)));
        for (int y = rect.y + 3; y + 2 <= rect.GetBottom() - 2; y += 4)
            dc.DrawRectangle(rect.x + rect.width / 2 - 1, y, 2, 2);
    }

private:
    LookScheme m_scheme;
};

void ApplyTabArt(const LookScheme& scheme, wxAuiNotebook* notebook, bool documents) {
    wxAuiTabArt* tabs = documents           ? CreateDocumentTabArt(scheme.simpleTabs)
                        : scheme.simpleTabs ? static_cast<wxAuiTabArt*>(new wxAuiSimpleTabArt)
                                            : new wxAuiGenericTabArt;
    tabs->SetColour(Colour(scheme.background));
    tabs->SetActiveColour(Colour(scheme.activeCaptionEnd));
    notebook->SetArtProvider(tabs);
    notebook->Refresh();
}

void ApplyDockArt(const LookScheme& scheme, wxAuiDockArt* art) {
    art->SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, Colour(scheme.background));
    art->SetColour(wxAUI_DOCKART_SASH_COLOUR, Colour(scheme.background));
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, Colour(scheme.activeCaption));
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, Colour(scheme.activeCaptionEnd));
    // Captions of panes without the focus show in the look's caption colours too, so the look
    // is visible whatever has the focus.
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, Colour(scheme.activeCaption));
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, Colour(scheme.activeCaptionEnd));
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, Colour(scheme.captionText));
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, Colour(scheme.captionText));
    art->SetColour(wxAUI_DOCKART_GRIPPER_COLOUR, Colour(scheme.gripper));
    art->SetColour(wxAUI_DOCKART_BORDER_COLOUR, Colour(scheme.gripper));
    art->SetMetric(wxAUI_DOCKART_GRADIENT_TYPE, scheme.gradient);
    art->SetMetric(wxAUI_DOCKART_CAPTION_SIZE, scheme.captionSize);
    art->SetMetric(wxAUI_DOCKART_SASH_SIZE, scheme.sashSize);
}

} // namespace

bool IsKnownAppLook(int look) {
    return look >= ID_VIEW_APPLOOK_WIN_2000 && look <= ID_VIEW_APPLOOK_OFF_2007_AQUA;
}

void ApplyAppLookToToolBar(int look, wxAuiToolBar* toolbar) {
    toolbar->SetArtProvider(new LookToolBarArt(SchemeOf(look)));
    toolbar->Refresh();
}

void ApplyAppLookArt(int look, wxAuiManager& manager, wxAuiNotebook* documents) {
    const LookScheme& scheme = SchemeOf(look);
    ApplyDockArt(scheme, manager.GetArtProvider());
    wxAuiPaneInfoArray& panes = manager.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i) {
        auto* notebook = dynamic_cast<wxAuiNotebook*>(panes.Item(i).window);
        if (notebook && notebook != documents)
            ApplyTabArt(scheme, notebook, false);
    }
    if (documents)
        ApplyTabArt(scheme, documents, true);
}

void ApplyAppLook(int look, wxAuiManager& manager, wxAuiNotebook* documents) {
    ApplyAppLookArt(look, manager, documents);
    wxAuiPaneInfoArray& panes = manager.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
        if (auto* toolbar = dynamic_cast<wxAuiToolBar*>(panes.Item(i).window))
            ApplyAppLookToToolBar(look, toolbar);
    manager.Update();
}
