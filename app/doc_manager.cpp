#include "app/doc_manager.h"

#include <algorithm>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stockitem.h>
#include <wx/translation.h>

#include "platform/dialogs.h"

namespace {

// Room for every row of the dialog's list (wx sizes it for about two rows on GTK, which hides
// the third template), and the program's Chinese button texts instead of GTK's own, which follow
// the desktop's language.
void ShowAllRows(wxDialog& dialog, int rows) {
    for (wxWindow* child : dialog.GetChildren()) {
        auto* button = wxDynamicCast(child, wxButton);
        if (button && wxIsStockID(button->GetId()))
            button->SetLabel(StockButtonLabel(button->GetId(), false));
        auto* list = wxDynamicCast(child, wxListBox);
        if (!list)
            continue;
        const int rowHeight = list->GetCharHeight() + list->FromDIP(10);
        wxSize size = list->GetBestSize();
        size.y = std::max(size.y, rows * rowHeight + list->FromDIP(8));
        list->SetMinSize(size);
    }
    dialog.GetSizer()->SetSizeHints(&dialog);
    dialog.Fit();
    dialog.CentreOnParent();
}

} // namespace

wxDocTemplate* CDocManager::SelectDocumentType(wxDocTemplate** templates, int noTemplates,
                                               bool sort) {
    std::vector<wxDocTemplate*> shown;
    for (int i = 0; i < noTemplates; ++i)
        if (templates[i]->IsVisible())
            shown.push_back(templates[i]);
    if (shown.empty())
        return nullptr;
    if (shown.size() == 1)
        return shown.front();
    if (sort)
        std::stable_sort(shown.begin(), shown.end(), [](wxDocTemplate* a, wxDocTemplate* b) {
            return a->GetDescription().CmpNoCase(b->GetDescription()) < 0;
        });
    wxArrayString names;
    for (wxDocTemplate* tmpl : shown)
        names.Add(tmpl->GetDescription());
    wxSingleChoiceDialog dialog(wxTheApp->GetTopWindow(),
                                wxGetTranslation("Select a document template"),
                                wxGetTranslation("Templates"), names);
    ShowAllRows(dialog, static_cast<int>(names.size()));
    if (dialog.ShowModal() != wxID_OK)
        return nullptr;
    return shown[static_cast<size_t>(dialog.GetSelection())];
}

bool LoadClassLibraryTranslations() {
    auto* translations = new wxTranslations;
    translations->SetLanguage(wxLANGUAGE_CHINESE_SIMPLIFIED);
    const bool loaded = translations->AddStdCatalog();
    wxTranslations::Set(translations);
    return loaded;
}
