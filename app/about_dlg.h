#pragma once

#include <wx/dialog.h>

class CPictureEx;
class IDialogs;
class wxStaticText;

// The about box: version, program name and the feedback group's picture; a double click on
// the group's text copies its number.
class CAboutDlg : public wxDialog {
public:
    // `dialogs` shows the box of the double click.
    CAboutDlg(wxWindow* parent, IDialogs& dialogs);

    static const char* FeedbackGroupNumber();
    wxStaticText* GetGroupLink() const { return m_groupLink; }
    CPictureEx* GetPicture() const { return m_picture; }
    // The double click on the feedback group's line: copies the group number.
    void OnGroupDoubleClick();

private:
    IDialogs& m_dialogs;
    CPictureEx* m_picture = nullptr;
    wxStaticText* m_groupLink = nullptr;
};
