#include "platform/dialogs.h"

#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include "platform/message_box.h"

namespace {

wxString U8(const std::string& text) {
    return wxString::FromUTF8(text.c_str());
}

class CSystemDialogs : public IDialogs {
public:
    int MessageBox(const std::string& text, long style, wxWindow* parent) override {
        return ShowMessageBox(text, style, parent);
    }

    int ShowModal(wxDialog& dialog) override { return dialog.ShowModal(); }

    bool ChooseOpenFiles(wxWindow* parent, const std::string& title, const std::string& filter,
                         bool multiple, std::vector<std::string>* paths) override {
        long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST | (multiple ? wxFD_MULTIPLE : 0);
        wxFileDialog dialog(parent, U8(title), wxEmptyString, wxEmptyString, U8(filter), style);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        wxArrayString chosen;
        dialog.GetPaths(chosen);
        paths->clear();
        for (const wxString& path : chosen)
            paths->push_back(path.utf8_string());
        return !paths->empty();
    }

    bool ChooseSaveFile(wxWindow* parent, const std::string& title, const std::string& filter,
                        const std::string& defaultName, std::string* path) override {
        wxFileDialog dialog(parent, U8(title), wxEmptyString, U8(defaultName), U8(filter),
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        *path = dialog.GetPath().utf8_string();
        return true;
    }

    bool ChooseFolder(wxWindow* parent, const std::string& title, std::string* path) override {
        wxDirDialog dialog(parent, U8(title), U8(*path), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        *path = dialog.GetPath().utf8_string();
        return true;
    }
};

} // namespace

IDialogs& SystemDialogs() {
    static CSystemDialogs dialogs;
    return dialogs;
}
