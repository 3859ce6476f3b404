#include "platform/dialogs.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/stockitem.h>

namespace {

wxString T(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

// The "||" that ends a Windows filter ("text (*.x)|*.x||") would be an empty pair to wx.
wxString Filter(std::string filter) {
    while (!filter.empty() && filter.back() == '|')
        filter.pop_back();
    return T(filter);
}

class CSystemDialogs : public IDialogs {
public:
    int MessageBox(const std::string& text, long style, wxWindow* parent) override {
        wxMessageDialog dialog(parent, T(text), "Quobin", style);
        // GTK would label its own buttons in the desktop's language; these are Chinese like the
        // rest of the program, whatever the desktop speaks.
        dialog.SetYesNoCancelLabels(StockButtonLabel(wxID_YES), StockButtonLabel(wxID_NO),
                                    StockButtonLabel(wxID_CANCEL));
        dialog.SetOKLabel(StockButtonLabel(wxID_OK));
        switch (dialog.ShowModal()) {
        case wxID_YES:
            return wxYES;
        case wxID_NO:
            return wxNO;
        case wxID_OK:
            return wxOK;
        default:
            return wxCANCEL;
        }
    }

    int ShowModal(wxDialog& dialog) override { return dialog.ShowModal(); }

    bool ChooseOpenFiles(wxWindow* parent, const std::string& title, const std::string& filter,
                         bool multiple, std::vector<std::string>* paths) override {
        long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST | (multiple ? wxFD_MULTIPLE : 0);
        wxFileDialog dialog(parent, title.empty() ? wxString(wxFileSelectorPromptStr) : T(title),
                            wxEmptyString, wxEmptyString, Filter(filter), style);
        paths->clear();
        if (dialog.ShowModal() != wxID_OK)
            return false;
        wxArrayString chosen;
        dialog.GetPaths(chosen);
        for (const wxString& path : chosen)
            paths->push_back(path.utf8_string());
        return true;
    }

    bool ChooseSaveFile(wxWindow* parent, const std::string& title, const std::string& filter,
                        const std::string& defaultName, std::string* path) override {
        wxFileDialog dialog(parent, title.empty() ? wxString(wxFileSelectorPromptStr) : T(title),
                            wxEmptyString, T(defaultName), Filter(filter),
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        *path = dialog.GetPath().utf8_string();
        return true;
    }

    bool ChooseFolder(wxWindow* parent, const std::string& title, std::string* path) override {
        wxDirDialog dialog(parent, T(title), wxEmptyString, wxDD_DEFAULT_STYLE);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        *path = dialog.GetPath().utf8_string();
        return true;
    }
};

} // namespace

wxString StockButtonLabel(int id, bool withMnemonic) {
    static const struct {
        int id;
        const char* word;
        char key;
    } kLabels[] = {{wxID_OK, "确定", 'O'},
                   {wxID_CANCEL, "取消", 'C'},
                   {wxID_YES, "是", 'Y'},
                   {wxID_NO, "否", 'N'}};
    for (const auto& entry : kLabels)
        if (entry.id == id)
            return withMnemonic ? T(entry.word) + "(&" + entry.key + ")" : T(entry.word);
    return wxGetStockLabel(id, withMnemonic ? wxSTOCK_WITH_MNEMONIC : wxSTOCK_NOFLAGS);
}

IDialogs& SystemDialogs() {
    static CSystemDialogs dialogs;
    return dialogs;
}
