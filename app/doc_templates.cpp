#include "app/doc_templates.h"

#include <wx/docview.h>

#include "editor/vemt_doc.h"
#include "editor/vemt_view.h"
#include "project/assets_doc.h"
#include "project/assets_view.h"

namespace {

wxDocTemplate* MakeTemplate(wxDocManager* manager, const char* name, const char* extension,
                            wxClassInfo* doc, wxClassInfo* view) {
    wxString title = wxString::FromUTF8(name);
    // The open dialog lists "脚本(*.lua)"; wx puts the pattern after the description itself.
    return new wxDocTemplate(manager, title, wxString("*.") + extension, wxEmptyString, extension,
                             title + ".Document", title + ".View", doc, view);
}

} // namespace

DocTemplates RegisterDocTemplates(wxDocManager* manager) {
    DocTemplates templates;
    templates.script =
        MakeTemplate(manager, "脚本", "lua", wxCLASSINFO(CvemtDoc), wxCLASSINFO(CvemtView));
    templates.ui = MakeTemplate(manager, "界面", "ui", wxCLASSINFO(CUIDoc), wxCLASSINFO(CvemtView));
    templates.assets =
        MakeTemplate(manager, "资源", "rc", wxCLASSINFO(CAssetsDoc), wxCLASSINFO(CAssetsView));
    return templates;
}
