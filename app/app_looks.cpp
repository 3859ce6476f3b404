#include "app/app_looks.h"

#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/aui/framemanager.h>

#include "platform/command_ids.h"

namespace {

struct LookScheme {
    int id;
    bool simpleTabs;
    unsigned background;
    unsigned activeCaption;
    unsigned activeCaptionEnd;
    unsigned inactiveCaption;
    unsigned captionText;
    int gradient;
};

// Colours as 0xRRGGBB.
constexpr LookScheme kSchemes[] = {
    {ID_VIEW_APPLOOK_WIN_2000, true, 0xD4D0C8, 0x0A246A, 0xA6CAF0, 0x808080, 0xFFFFFF,
     wxAUI_GRADIENT_HORIZONTAL},
    {ID_VIEW_APPLOOK_OFF_XP, true, 0xF0F0EC, 0x7B8CB5, 0x7B8CB5, 0xD8D5CC, 0xFFFFFF,
     wxAUI_GRADIENT_NONE},
    {ID_VIEW_APPLOOK_WIN_XP, false, 0xECE9D8, 0x0054E3, 0x3D95FF, 0x7A96DF, 0xFFFFFF,
     wxAUI_GRADIENT_VERTICAL},
    {ID_VIEW_APPLOOK_OFF_2003, false, 0xC3DAF9, 0x3B5998, 0x8DB2E3, 0xC4D9F7, 0xFFFFFF,
     wxAUI_GRADIENT_VERTICAL},
    {ID_VIEW_APPLOOK_VS_2005, false, 0xEEEDE5, 0x3169C6, 0x99B4E0, 0xCCC7BA, 0xFFFFFF,
     wxAUI_GRADIENT_HORIZONTAL},
    {ID_VIEW_APPLOOK_OFF_2007_BLUE, false, 0xBFDBFF, 0x5A8BD2, 0xC5DCF8, 0xDCE8F7, 0x15428B,
     wxAUI_GRADIENT_VERTICAL},
    {ID_VIEW_APPLOOK_OFF_2007_BLACK, false, 0x535353, 0x3B3B3B, 0x8C8C8C, 0x6E6E6E, 0xFFFFFF,
     wxAUI_GRADIENT_VERTICAL},
    {ID_VIEW_APPLOOK_OFF_2007_SILVER, false, 0xD0D4DD, 0x8E99AC, 0xE4E7EE, 0xC9CED9, 0x2A2F3A,
     wxAUI_GRADIENT_VERTICAL},
    {ID_VIEW_APPLOOK_OFF_2007_AQUA, false, 0xC9E0E6, 0x4D9AAE, 0xC7E6EC, 0xD6E8EC, 0x103C47,
     wxAUI_GRADIENT_VERTICAL},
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

} // namespace

bool IsKnownAppLook(int look) {
    return look >= ID_VIEW_APPLOOK_WIN_2000 && look <= ID_VIEW_APPLOOK_OFF_2007_AQUA;
}

void ApplyAppLook(int look, wxAuiManager& manager, wxAuiNotebook* documents) {
    const LookScheme& scheme = SchemeOf(look);
    wxAuiDockArt* art = manager.GetArtProvider();
    art->SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, Colour(scheme.background));
    art->SetColour(wxAUI_DOCKART_SASH_COLOUR, Colour(scheme.background));
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, Colour(scheme.activeCaption));
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, Colour(scheme.activeCaptionEnd));
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, Colour(scheme.inactiveCaption));
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR,
                   Colour(scheme.inactiveCaption).ChangeLightness(115));
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, Colour(scheme.captionText));
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, *wxBLACK);
    art->SetMetric(wxAUI_DOCKART_GRADIENT_TYPE, scheme.gradient);
    if (documents) {
        wxAuiTabArt* tabs = scheme.simpleTabs ? static_cast<wxAuiTabArt*>(new wxAuiSimpleTabArt)
                                              : new wxAuiGenericTabArt;
        tabs->SetColour(Colour(scheme.background));
        tabs->SetActiveColour(Colour(scheme.activeCaptionEnd));
        documents->SetArtProvider(tabs);
    }
    manager.Update();
}
