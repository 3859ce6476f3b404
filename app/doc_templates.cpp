#include "app/doc_templates.h"

#include <wx/docview.h>

#include "editor/vemt_doc.h"
#include "editor/vemt_view.h"
#include "platform/shell.h"
#include "project/assets_doc.h"
#include "project/assets_view.h"

namespace {

template <class Template = CShellDocTemplate>
CShellDocTemplate* MakeTemplate(wxDocManager* manager, const char* name, const char* extension,
                                wxClassInfo* doc, wxClassInfo* view) {
    wxString title = wxString::FromUTF8(name);
    // The open dialog lists "脚本(*.lua)"; wx puts the pattern after the description itself.
    return new Template(manager, title, wxString("*.") + extension, wxEmptyString, extension,
                        title + ".Document", title + ".View", doc, view);
}

} // namespace

DocTemplates RegisterDocTemplates(wxDocManager* manager) {
    DocTemplates templates;
    templates.script =
        MakeTemplate(manager, "脚本", "lua", wxCLASSINFO(CvemtDoc), wxCLASSINFO(CvemtView));
    templates.ui = MakeTemplate(manager, "界面", "ui", wxCLASSINFO(CUIDoc), wxCLASSINFO(CvemtView));
    templates.assets = MakeTemplate<CAssetsDocTemplate>(
        manager, "资源", "rc", wxCLASSINFO(CAssetsDoc), wxCLASSINFO(CAssetsView));
    return templates;
}

void DocTemplates::SetShell(IShell* shell) const {
    for (CShellDocTemplate* tmpl : {script, ui, assets})
        if (tmpl)
            tmpl->SetShell(shell);
}

wxDocTemplate* DocTemplates::OfKind(int kind) const {
    switch (kind) {
    case kDocScript:
        return script;
    case kDocAssets:
        return assets;
    case kDocLayout:
        return ui;
    default:
        return nullptr;
    }
}
