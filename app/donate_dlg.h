#pragma once

#include <wx/dialog.h>

class CPictureEx;
class wxTextCtrl;

// The donation box: a text and four pictures.
class CDlgDoNate : public wxDialog {
public:
    explicit CDlgDoNate(wxWindow* parent);

    wxTextCtrl* GetText() const { return m_text; }
    // Pictures 1028, 1029, 1031, 1032 in that order.
    CPictureEx* GetPicture(int index) const { return m_pictures[index]; }

private:
    wxTextCtrl* m_text = nullptr;
    CPictureEx* m_pictures[4] = {};
};
