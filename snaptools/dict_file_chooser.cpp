#include "snaptools/dict_file_chooser.h"

#include <wx/filedlg.h>

namespace {

DictFileChooser& ChooserSlot() {
    static DictFileChooser chooser;
    return chooser;
}

} // namespace

void SetDictFileChooser(DictFileChooser chooser) {
    ChooserSlot() = std::move(chooser);
}

std::string ChooseDictFile(wxWindow* parent, bool save) {
    if (ChooserSlot())
        return ChooserSlot()(parent, save);
    const long style = save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN;
    wxFileDialog dialog(parent, wxEmptyString, wxEmptyString, wxEmptyString,
                        wxString::FromUTF8("字库文件 (*.txt)|*.txt"), style);
    if (dialog.ShowModal() != wxID_OK)
        return std::string();
    return dialog.GetPath().utf8_string();
}
