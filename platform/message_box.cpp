#include "platform/message_box.h"

#include <mutex>

#include <wx/msgdlg.h>
#include <wx/stockitem.h>

namespace {

std::mutex g_hookLock;
MessageBoxHook g_hook;

} // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_hook = std::move(hook);
}

int ShowMessageBox(const std::string& text, long style, wxWindow* parent) {
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> guard(g_hookLock);
        hook = g_hook;
    }
    if (hook)
        return hook(text, style);
    wxMessageDialog dialog(parent, wxString::FromUTF8(text), "Quobin", style);
    // GTK would label its own buttons in the desktop's language; these come from the class
    // library's catalogue, so they are Chinese like the rest of the program.
    dialog.SetYesNoCancelLabels(wxGetStockLabel(wxID_YES), wxGetStockLabel(wxID_NO),
                                wxGetStockLabel(wxID_CANCEL));
    dialog.SetOKLabel(wxGetStockLabel(wxID_OK));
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
