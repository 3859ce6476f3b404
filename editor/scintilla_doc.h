#pragma once

// A document whose text lives in the control of its view. On disk the text is GBK; in the
// control it is UTF-8 (the conversion is lossless). Saving replaces the file atomically. A file
// changed by another program is noticed (CDiskDocument).

#include <wx/docview.h>

#include "platform/disk_document.h"

class CScintillaView;

// The shell it works with comes from its template (see ShellClient).
class CScintillaDoc : public CDiskDocument {
public:
    // The first of the document's views that is a CScintillaView, or null.
    virtual CScintillaView* GetEditorView() const;

    // The document's own flag or the control's modified state.
    bool IsModified() const override;
    // Clearing the flag sets the control's save point first.
    void Modify(bool modified) override;
    bool DeleteContents() override;
    // Opened documents are editable and unmodified, whatever the file's permissions.
    bool OnOpenDocument(const wxString& file) override;
    bool OnNewDocument() override;
    // Asks through the program's message box whether to save the changes.
    bool OnSaveModified() override;
    // Asks for the file through the program's save chooser (its template's filter, starting in
    // the document's folder); the file saved joins the recent files when its template takes it.
    bool SaveAs() override;

protected:
    bool DoOpenDocument(const wxString& file) override;
    // A failed save is reported; the document stays modified.
    bool DoSaveDocument(const wxString& file) override;
    // Reads the file again; the caret stays on its line, the view on its first line.
    bool ReloadFromDisk() override;

private:
    void InitialUpdate();
};
