#pragma once

#include <wx/dialog.h>

class CPictureEx;
class wxTextCtrl;

// The donation box: a text and four pictures.
class CDlgDoNate : public wxDialog {
public:
    explicit CDlgDoNate(wxWindow* parent);

    wxTextCtrl* GetText() const { return m_text; }
    // The large pictures (left, right), then the small ones above them (left, right).
    CPictureEx* GetPicture(int index) const { return m_pictures[index]; }

private:
    wxTextCtrl* m_text = nullptr;
    CPictureEx* m_pictures[4] = {};
};
