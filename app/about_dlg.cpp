#include "app/about_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "platform/dialogs.h"
#include "platform/picture_ex.h"
#include "platform/ui_helpers.h"

namespace {

wxString T(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

} // namespace

const char* CAboutDlg::FeedbackGroupNumber() {
    return "730516942";
}

CAboutDlg::CAboutDlg(wxWindow* parent, IDialogs& dialogs)
    : wxDialog(parent, 100, T("关于")), m_dialogs(dialogs) {
    SetDialogIcons(this);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    wxImage icon = LoadPngResource(128);
    if (icon.IsOk())
        top->Add(
            new wxStaticBitmap(this, wxID_ANY, wxBitmap(icon.Scale(32, 32, wxIMAGE_QUALITY_HIGH))),
            0, wxALL, 10);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    texts->Add(new wxStaticText(this, wxID_ANY, T("当前版本3.0")), 0, wxBOTTOM, 4);
    texts->Add(new wxStaticText(this, wxID_ANY, "Quobin"), 0, wxBOTTOM, 4);
    texts->Add(new wxStaticText(this, 1031, wxEmptyString), 0);
    m_groupLink = new wxStaticText(
        this, 1030, T("意见反馈群：") + FeedbackGroupNumber() + T("（双击复制群号）"));
    m_groupLink->SetForegroundColour(wxColour(0, 0, 200));
    m_groupLink->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { OnGroupDoubleClick(); });
    texts->Add(m_groupLink, 0, wxTOP, 8);
    top->Add(texts, 1, wxALL, 10);

    auto* picture = new wxBoxSizer(wxHORIZONTAL);
    picture->Add(new wxStaticText(this, 1032, T("群二维码=>")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                 10);
    m_picture = new CPictureEx(this, 1033, wxDefaultPosition, wxSize(140, 140));
    m_picture->SetMode(CPictureEx::kModeCentred);
    m_picture->SetImage(LoadPngResource(368));
    picture->Add(m_picture, 0, wxALL, 10);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 0, wxEXPAND);
    sizer->Add(picture, 0, wxALIGN_CENTER);
    auto* ok = new wxButton(this, wxID_OK, T("确定"));
    ok->SetDefault();
    sizer->Add(ok, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

void CAboutDlg::OnGroupDoubleClick() {
    CopyTextToClipboard(this, FeedbackGroupNumber());
    m_dialogs.MessageBox("复制完成", wxOK | wxICON_INFORMATION, this);
}
