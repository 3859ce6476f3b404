#pragma once

// A document whose file other programs may change while it is open. It remembers the file's
// stamp (base/file_util.h) whenever it reads or writes the file itself, so its own saves are never
// taken for changes. CheckDiskChange, called when the program or the document's tab comes
// forward and before the commands that save documents, compares that stamp with the disk:
// - a file changed behind an unmodified document is read again, with one line in the output pane;
// - behind a modified one the user chooses: read it again (dropping the edits) or keep the
//   edits, and the next save asks before it overwrites the other program's version;
// - a file that is gone is named in the output pane, and saving asks before writing it again.

#include <optional>

#include <wx/docview.h>

#include "base/file_util.h"
#include "platform/shell_doc_template.h"

class CDiskDocument : public wxDocument, public ShellClient {
public:
    // Handles a change of the file since it was read or written here; nothing when there is none
    // or the user was already told of this state.
    void CheckDiskChange();
    // Takes the file as it is now as what the document holds (after the program itself wrote it).
    void RememberDiskState();

    // The stamp is taken before reading, so a write during the read shows as a change.
    bool OnOpenDocument(const wxString& file) override;
    // Over its own file changed or gone since: asks first; "no" leaves the document modified.
    bool OnSaveDocument(const wxString& file) override;

protected:
    // Reads the file into the document again. The document is unmodified after a success.
    virtual bool ReloadFromDisk() = 0;
    // Whether the document holds text of its own that closing would lose once its file is gone
    // (such a document is then marked modified).
    virtual bool HoldsContent() const { return true; }

private:
    bool Reload();
    bool ConfirmOverwrite(const std::string& path);
    void Report(const std::string& text);

    bool m_onDisk = false;              // read from or written to its file
    FileStamp m_stamp;                  // the file as read or last written here
    std::optional<FileStamp> m_noticed; // a later state the user was already told of
    bool m_checking = false;
};
