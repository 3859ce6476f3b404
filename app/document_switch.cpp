#include "app/document_switch.h"

#include <wx/defs.h> // wx/aui/tabmdi.h needs the set-up macros first

#include <wx/aui/auibook.h>
#include <wx/aui/tabmdi.h>

#include "platform/doc_child_frame.h"

namespace {

void Step(wxAuiMDIParentFrame* frame, int step) {
    wxAuiNotebook* tabs = frame->GetClientWindow();
    const int count = tabs ? static_cast<int>(tabs->GetPageCount()) : 0;
    if (count == 0)
        return;
    const int current = tabs->GetSelection();
    const int next = current == wxNOT_FOUND ? 0 : ((current + step) % count + count) % count;
    if (next != current)
        tabs->SetSelection(static_cast<size_t>(next));
    // After the notebook has done with the focus for the page change.
    tabs->CallAfter([tabs] { FocusCurrentPage(tabs); });
}

} // namespace

int DocumentStepOfKey(int keyCode, int modifiers) {
    const bool shift = (modifiers & wxMOD_SHIFT) != 0;
    if ((modifiers & ~wxMOD_SHIFT) != wxMOD_CONTROL)
        return 0;
    switch (keyCode) {
    case WXK_TAB:
    case WXK_F6:
        return shift ? -1 : 1;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        return shift ? 0 : 1;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        return shift ? 0 : -1;
    default:
        return 0;
    }
}

void FocusActiveDocument(wxAuiMDIParentFrame* frame) {
    wxAuiNotebook* tabs = frame->GetClientWindow();
    wxWindow* focus = wxWindow::FindFocus();
    if (!tabs || (focus && !(wxDynamicCast(focus, wxAuiTabCtrl) && tabs->IsDescendant(focus))))
        return;
    FocusCurrentPage(tabs);
}

void BindDocumentKeys(wxAuiMDIParentFrame* frame) {
    frame->Bind(wxEVT_CHAR_HOOK, [frame](wxKeyEvent& event) {
        const int step = DocumentStepOfKey(event.GetKeyCode(), event.GetModifiers());
        if (step == 0) {
            event.Skip();
            return;
        }
        Step(frame, step);
    });
    frame->Bind(wxEVT_ACTIVATE, [frame](wxActivateEvent& event) {
        event.Skip();
        if (event.GetActive())
            frame->CallAfter([frame] { FocusActiveDocument(frame); });
    });
}
