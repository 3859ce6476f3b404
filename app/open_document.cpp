#include "app/open_document.h"

#include <wx/defs.h> // wx/aui/tabmdi.h needs the set-up macros first

#include <wx/aui/tabmdi.h>
#include <wx/docview.h>
#include <wx/filename.h>

#include "app/doc_templates.h"
#include "base/file_util.h"
#include "editor/vemt_doc.h"
#include "editor/vemt_view.h"
#include "platform/disk_document.h"
#include "platform/doc_child_frame.h"

namespace {

// Documents are known by their canonical path: one file is one tab, however it was reached.
wxString NormalPath(const std::string& path) {
    return wxString::FromUTF8(CanonicalPath(path));
}

wxDocument* FindOpenDocument(wxDocTemplate* tmpl, const wxString& path) {
    for (wxDocument* doc : tmpl->GetDocumentManager()->GetDocumentsVector())
        if (doc->GetDocumentTemplate() == tmpl &&
            NormalPath(doc->GetFilename().utf8_string()) == path)
            return doc;
    return nullptr;
}

wxDocument* OpenNew(wxDocTemplate* tmpl, const wxString& path) {
    wxDocument* doc = tmpl->CreateDocument(path, wxDOC_SILENT);
    if (!doc)
        return nullptr;
    if (!doc->OnOpenDocument(path)) {
        doc->DeleteAllViews();
        return nullptr;
    }
    doc->SetDocumentName(tmpl->GetDocumentName());
    doc->SetDocumentTemplate(tmpl);
    return doc;
}

} // namespace

int OpenDocumentAtLine(const DocTemplates& templates, const std::string& path, int line, int kind) {
    wxDocTemplate* tmpl = templates.OfKind(kind);
    if (!tmpl)
        return 0;
    wxString normal = NormalPath(path);
    wxDocument* doc = FindOpenDocument(tmpl, normal);
    if (doc) {
        for (wxView* view : doc->GetViewsVector())
            ActivateDocumentView(view);
        // Asked for again: it shows what other programs did to its file meanwhile.
        if (auto* watched = dynamic_cast<CDiskDocument*>(doc))
            watched->CheckDiskChange();
    } else {
        doc = OpenNew(tmpl, normal);
        if (!doc)
            return 0;
    }
    if (line > 0)
        for (wxView* view : doc->GetViewsVector())
            if (auto* code = dynamic_cast<CvemtView*>(view))
                code->GotoLine(line - 1);
    return 1;
}
