#pragma once

// Every message box of the program goes through here (caption "Quobin"), so that tests can
// record each text and answer in place of a person.

#include <functional>
#include <string>

#include <wx/defs.h>

class wxWindow;

// style: wx message-box flags (wxOK, wxYES_NO, wxICON_*...). Returns wxOK, wxYES, wxNO or
// wxCANCEL as wxMessageBox does. Text is UTF-8.
int ShowMessageBox(const std::string& text, long style = wxOK | wxICON_INFORMATION,
                   wxWindow* parent = nullptr);

// Test seam: while set, ShowMessageBox calls the hook instead of showing a box.
using MessageBoxHook = std::function<int(const std::string& text, long style)>;
void SetMessageBoxHook(MessageBoxHook hook);
