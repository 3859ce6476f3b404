#include "platform/save_prompt.h"

#include <string>

#include "platform/dialogs.h"

SaveAnswer AskToSaveChanges(wxDocument& doc, IDialogs& dialogs) {
    if (!doc.IsModified())
        return SaveAnswer::kDiscard;
    std::string text = "是否保存对 " + doc.GetUserReadableName().utf8_string() + " 的更改?";
    switch (dialogs.MessageBox(text, wxYES_NO | wxCANCEL | wxICON_QUESTION)) {
    case wxYES:
        return doc.Save() ? SaveAnswer::kSaved : SaveAnswer::kCancel;
    case wxNO:
        return SaveAnswer::kDiscard;
    default:
        return SaveAnswer::kCancel;
    }
}
