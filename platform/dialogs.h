#pragma once

// Every message box and modal dialog a window shows goes through one object of this interface.
// The program's own shows the real windows; tests hand windows another that records each text
// and answers in place of a person. It is injected (through IShell::Dialogs(), or by whoever makes
// a window without a shell), never reached through a static.

#include <memory>
#include <string>
#include <vector>

#include <wx/defs.h>
#include <wx/string.h>

class wxDialog;
class wxWindow;

class IDialogs {
public:
    virtual ~IDialogs() = default;

    // style: wx message-box flags (wxOK, wxYES_NO, wxICON_*...). Returns wxOK, wxYES, wxNO or
    // wxCANCEL as wxMessageBox does. Text is UTF-8; the caption is the program's name.
    virtual int MessageBox(const std::string& text, long style = wxOK | wxICON_INFORMATION,
                           wxWindow* parent = nullptr) = 0;

    // Shows a dialog of ours modally and returns its end code (wxID_OK, wxID_CANCEL...).
    virtual int ShowModal(wxDialog& dialog) = 0;

    // The system's file choosers. `filter` is a wx wildcard ("脚本文件 (*.lua)|*.lua"); the "||"
    // that ends the program's Windows-style filters may stay. The choosers start in `folder` (the
    // system's usual place when empty).
    // False when the user cancelled.
    virtual bool ChooseOpenFiles(wxWindow* parent, const std::string& title,
                                 const std::string& filter, bool multiple,
                                 std::vector<std::string>* paths,
                                 const std::string& folder = {}) = 0;
    virtual bool ChooseSaveFile(wxWindow* parent, const std::string& title,
                                const std::string& filter, const std::string& defaultName,
                                std::string* path, const std::string& folder = {}) = 0;
    // *path: the folder it opens at (none when empty); then the chosen one, which exists.
    virtual bool ChooseFolder(wxWindow* parent, const std::string& title, std::string* path) = 0;

    // A list to pick one entry of, every row shown: the index chosen, or -1 when cancelled.
    virtual int ChooseOne(wxWindow* parent, const std::string& text, const std::string& caption,
                          const std::vector<std::string>& choices) = 0;
};

// The dialogs a person sees. The application owns one and hands it to its windows.
std::unique_ptr<IDialogs> MakeSystemDialogs();

// The texts of the stock buttons (wxID_OK, wxID_CANCEL, wxID_YES, wxID_NO) as the desktop's
// Simplified Chinese catalogue words them ("确定(&O)", where the class library's own says
// "确认"), or without the mnemonic ("确定"); the class library's label for any other id.
wxString StockButtonLabel(int id, bool withMnemonic = true);
