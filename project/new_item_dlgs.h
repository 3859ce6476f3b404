#pragma once

// The new-file dialog and the new-project dialog.

#include <string>

#include <wx/dialog.h>

class IDialogs;
class wxChoice;
class wxTextCtrl;

// Asks for the type and name of a new item of a project group. The caller sets type (the group
// kind: 1 script, 2 resource package, 3 layout) before ShowModal; on wxID_OK, name holds the final
// name (extension added for files) and type the chosen type (0 for a folder).
class CNewFileDlg : public wxDialog {
public:
    CNewFileDlg(wxWindow* parent, int type);

    bool TransferDataToWindow() override;
    // Also runs the name checks; an unusable name ends the dialog as cancelled.
    void OnOK();

    std::string name;
    int type;

    wxChoice* typeBox() const { return m_typeBox; }
    wxTextCtrl* nameEdit() const { return m_nameEdit; }

private:
    wxChoice* m_typeBox = nullptr;
    wxTextCtrl* m_nameEdit = nullptr;
};

// Asks for the name and parent folder of a new project. On wxID_OK, folder ends with "/".
class CNewProjDlg : public wxDialog {
public:
    // `dialogs` shows the refusals of OnOK.
    CNewProjDlg(wxWindow* parent, IDialogs& dialogs);

    bool TransferDataToWindow() override;
    // Refuses an empty name or folder with a message and stays open.
    void OnOK();
    void OnBrowse();

    std::string name;
    std::string folder;

    wxTextCtrl* nameEdit() const { return m_nameEdit; }
    wxTextCtrl* folderEdit() const { return m_folderEdit; }

private:
    void ReadControls();
    wxTextCtrl* m_nameEdit = nullptr;
    wxTextCtrl* m_folderEdit = nullptr;
    IDialogs& m_dialogs;
};
