#pragma once

// The question closing a modified document's tab asks, for whoever else has to close documents
// (the explorer's delete and remove).

#include <wx/docview.h>

class IDialogs;

enum class SaveAnswer {
    kSaved,   // yes, and the save went through
    kDiscard, // no: the caller drops the changes (the document still holds them)
    kCancel,  // cancelled, or the save failed: nothing may close
};

// "是否保存对 <name> 的更改?" with Yes, No and Cancel; an unmodified document answers kDiscard
// without asking.
SaveAnswer AskToSaveChanges(wxDocument& doc, IDialogs& dialogs);
