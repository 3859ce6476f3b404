#pragma once

#include <wx/dialog.h>

class CPictureEx;
class wxStaticText;

// The about box: version, program name and the feedback group's picture; a double click on
// the group's text copies its number.
class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);

    static const char* FeedbackGroupNumber();
    wxStaticText* GetGroupLink() const { return m_groupLink; }
    CPictureEx* GetPicture() const { return m_picture; }
    // The double click on the feedback group's line: copies the group number.
    void OnGroupDoubleClick();

private:
    CPictureEx* m_picture = nullptr;
    wxStaticText* m_groupLink = nullptr;
};
