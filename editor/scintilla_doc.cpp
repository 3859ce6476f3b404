#include "editor/scintilla_doc.h"

#include <algorithm>
#include <string>

#include <wx/filefn.h>
#include <wx/utils.h>

#include "editor/scintilla_ctrl.h"
#include "editor/scintilla_view.h"
#include "platform/dialogs.h"
#include "platform/save_prompt.h"
#include "platform/shell.h"

CScintillaView* CScintillaDoc::GetEditorView() const {
    for (wxView* view : GetViewsVector())
        if (auto* editorView = dynamic_cast<CScintillaView*>(view))
            return editorView;
    return nullptr;
}

namespace {

CScintillaCtrl* EditorOf(const CScintillaDoc* doc) {
    CScintillaView* view = doc->GetEditorView();
    return view ? view->GetEditor() : nullptr;
}

} // namespace

bool CScintillaDoc::IsModified() const {
    CScintillaCtrl* editor = EditorOf(this);
    return wxDocument::IsModified() || (editor && editor->Send(SCI_GETMODIFY) != 0);
}

void CScintillaDoc::Modify(bool modified) {
    if (!modified)
        if (CScintillaCtrl* editor = EditorOf(this))
            editor->Send(SCI_SETSAVEPOINT);
    wxDocument::Modify(modified);
}

bool CScintillaDoc::DeleteContents() {
    wxDocument::DeleteContents();
    if (CScintillaView* view = GetEditorView()) {
        wxBusyCursor wait;
        view->ClearText();
    }
    return true;
}

bool CScintillaDoc::OnOpenDocument(const wxString& file) {
    if (!CDiskDocument::OnOpenDocument(file))
        return false;
    if (CScintillaCtrl* editor = EditorOf(this)) {
        editor->Send(SCI_SETSAVEPOINT);
        editor->Send(SCI_SETREADONLY, 0);
    }
    InitialUpdate();
    return true;
}

bool CScintillaDoc::OnNewDocument() {
    if (!wxDocument::OnNewDocument())
        return false;
    InitialUpdate();
    return true;
}

void CScintillaDoc::InitialUpdate() {
    for (wxView* view : GetViewsVector())
        if (auto* editorView = dynamic_cast<CScintillaView*>(view))
            editorView->OnInitialUpdate();
}

bool CScintillaDoc::OnSaveModified() {
    switch (AskToSaveChanges(*this, Dialogs())) {
    case SaveAnswer::kSaved:
        return true;
    case SaveAnswer::kDiscard:
        Modify(false);
        return true;
    default:
        return false;
    }
}

bool CScintillaDoc::SaveAs() {
    wxDocTemplate* tmpl = GetDocumentTemplate();
    if (!tmpl)
        return false;
    wxString folder = wxPathOnly(GetFilename());
    if (folder.empty())
        folder = GetDocumentManager()->GetLastDirectory();
    std::string path;
    if (!Dialogs().ChooseSaveFile(GetDocumentWindow(), "", ChooserFilter(*tmpl),
                                  wxFileNameFromPath(GetFilename()).utf8_string(), &path,
                                  folder.utf8_string()))
        return false;
    const wxString file = wxString::FromUTF8(path);
    if (!OnSaveDocument(file))
        return false;
    SetTitle(wxFileNameFromPath(file));
    SetFilename(file, true); // the views (the tab) take the new name
    if (tmpl->FileMatchesTemplate(file))
        GetDocumentManager()->AddFileToHistory(file);
    return true;
}

bool CScintillaDoc::DoOpenDocument(const wxString& file) {
    CScintillaView* view = GetEditorView();
    std::string error;
    if (!view || !view->LoadDocumentFile(file.utf8_string(), &error)) {
        Dialogs().MessageBox("无法打开文件 " + file.utf8_string() + "\n" + error,
                             wxOK | wxICON_ERROR);
        return false;
    }
    return true;
}

bool CScintillaDoc::DoSaveDocument(const wxString& file) {
    CScintillaView* view = GetEditorView();
    std::string error;
    std::string unheld;
    bool saved;
    {
        wxBusyCursor wait;
        saved = view && view->SaveDocumentFile(file.utf8_string(), &error, &unheld);
    }
    if (!saved) {
        Dialogs().MessageBox("无法保存文件 " + file.utf8_string() + "\n" + error,
                             wxOK | wxICON_ERROR);
        return false;
    }
    if (!unheld.empty())
        Dialogs().MessageBox("文件 " + file.utf8_string() + " 含有GBK编码无法表示的字符“" + unheld +
                                 "”，已按UTF-8编码保存。",
                             wxOK | wxICON_INFORMATION);
    return true;
}

bool CScintillaDoc::ReloadFromDisk() {
    CScintillaCtrl* editor = EditorOf(this);
    if (!editor)
        return false;
    const int line = editor->GetCurrentLine();
    const int first = editor->GetFirstVisibleLine();
    if (!DoOpenDocument(GetFilename()))
        return false;
    editor->Send(SCI_SETREADONLY, 0);
    const int lines = editor->GetLineCount();
    editor->SetEmptySelection(editor->PositionFromLine(std::min(line, lines - 1)));
    editor->SetFirstVisibleLine(std::min(first, lines - 1));
    Modify(false);
    return true;
}
