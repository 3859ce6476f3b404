#pragma once

// The windows dialog ("窗口(&W)...", ID_WINDOW_MANAGER): the open documents in a list; several may
// be selected and activated, saved or closed together.

#include <vector>

#include <wx/dialog.h>

class wxButton;
class wxDocManager;
class wxDocument;
class wxListBox;

class CWindowListDlg : public wxDialog {
public:
    CWindowListDlg(wxWindow* parent, wxDocManager* manager);

    wxListBox* GetList() const { return m_list; }
    // The buttons' actions on the selected documents.
    void ActivateSelected();
    void SaveSelected();
    // Closes the selected documents in list order, each with the close command's save question;
    // a cancelled question stops there.
    void CloseSelected();

private:
    void FillList();
    std::vector<wxDocument*> SelectedDocuments() const;
    void UpdateButtons();

    wxDocManager* m_manager;
    wxListBox* m_list = nullptr;
    wxButton* m_activate = nullptr;
    wxButton* m_save = nullptr;
    wxButton* m_close = nullptr;
    std::vector<wxDocument*> m_docs; // in list order
};
