#include "platform/dialogs.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stockitem.h>

#include "platform/message_box_fit.h"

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

// A chooser asked for without a title gets the system's usual one, in Chinese as the program is
// (the class library's own is "Select a file").
wxString Title(const std::string& title, const char* standard) {
    return T(title.empty() ? standard : title);
}

// Room for every row of the list (wx sizes it for about two rows on GTK, which hides the third),
// and the program's Chinese button texts instead of GTK's own, which follow the desktop's language.
void ShowAllRows(wxDialog& dialog, int rows) {
    for (wxWindow* child : dialog.GetChildren()) {
        auto* button = wxDynamicCast(child, wxButton);
        if (button && wxIsStockID(button->GetId()))
            button->SetLabel(StockButtonLabel(button->GetId(), false));
        auto* list = wxDynamicCast(child, wxListBox);
        if (!list)
            continue;
        const int rowHeight = list->GetCharHeight() + list->FromDIP(10);
        wxSize size = list->GetBestSize();
        size.y = std::max(size.y, rows * rowHeight + list->FromDIP(8));
        list->SetMinSize(size);
    }
    dialog.GetSizer()->SetSizeHints(&dialog);
    dialog.Fit();
    dialog.CentreOnParent();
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
        MessageBoxFit fit;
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
        wxFileDialog dialog(parent, Title(title, "打开"), wxEmptyString, wxEmptyString,
                            Filter(filter), style);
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
        wxFileDialog dialog(parent, Title(title, "另存为"), wxEmptyString, T(defaultName),
                            Filter(filter), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        *path = dialog.GetPath().utf8_string();
        return true;
    }

    bool ChooseFolder(wxWindow* parent, const std::string& title, std::string* path) override {
        wxDirDialog dialog(parent, Title(title, "选择文件夹"), T(*path),
                           wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        *path = dialog.GetPath().utf8_string();
        return true;
    }

    int ChooseOne(wxWindow* parent, const std::string& text, const std::string& caption,
                  const std::vector<std::string>& choices) override {
        wxArrayString names;
        for (const std::string& choice : choices)
            names.Add(T(choice));
        wxSingleChoiceDialog dialog(parent, T(text), T(caption), names);
        ShowAllRows(dialog, static_cast<int>(names.size()));
        if (dialog.ShowModal() != wxID_OK)
            return -1;
        return dialog.GetSelection();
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

std::unique_ptr<IDialogs> MakeSystemDialogs() {
    return std::make_unique<CSystemDialogs>();
}
