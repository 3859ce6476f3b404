// The update notice dialog.

#include "app/update_dlg.h"

#include <wx/sizer.h>

#include "app/browser_host.h"
#include "base/gbk.h"
#include "base/text_util.h"
#include "platform/ui_helpers.h"
#include "platform/web_view.h"
#include "platform/window_message.h"
#include "platform/dialogs.h"
#include "update/update_notice.h"

namespace {

// The notice's bytes as text: UTF-8 when they are, otherwise the ANSI code page.
wxString NoticeText(const std::string& html) {
    return wxString::FromUTF8(IsValidUtf8(html) ? html : AnsiToUtf8(html));
}

} // namespace

CUpdateDlg::CUpdateDlg(wxWindow* parent, const std::string& html, IDesktop& desktop)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("更新提示"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_html(NoticeText(html)) {
    m_browser = web_view::New(this, kBrowserId);
    if (m_browser) {
        InstallBrowserHost(m_browser, desktop, NoticeAddresses(m_html.utf8_string()));
        m_browser->Bind(web_view::Loaded(), &CUpdateDlg::OnDocumentComplete, this);
        m_browser->Bind(web_view::Navigating(), &CUpdateDlg::OnNavigating, this);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_browser, 1, wxEXPAND);
        SetSizer(sizer);
    }
    SetClientSize(ConvertDialogToPixels(wxSize(453, 244)));
    Bind(wxEVT_INIT_DIALOG, &CUpdateDlg::OnInitDialog, this);
    CentreOnParent();
}

void CUpdateDlg::OnInitDialog(wxInitDialogEvent& event) {
    event.Skip();
    m_loaded = false;
    if (m_browser) {
        ++m_ownLoads;
        m_browser->LoadURL("about:blank");
    }
    SetDialogIcons(this);
}

void CUpdateDlg::OnDocumentComplete(wxWebViewEvent& event) {
    if (m_loaded)
        return;
    m_loaded = true;
    ++m_ownLoads;
    m_browser->SetPage(m_html, "about:blank");
}

void CUpdateDlg::OnNavigating(wxWebViewEvent& event) {
    if (m_ownLoads > 0 && event.GetURL() == "about:blank") {
        --m_ownLoads;
        return;
    }
    m_refused.push_back(event.GetURL().utf8_string());
    event.Veto();
}

bool ShowUpdateNotice(wxWindow* parent, const std::string& html, int update, IDesktop& desktop,
                      IDialogs& dialogs) {
    CUpdateDlg dialog(parent, html, desktop);
    dialogs.ShowModal(dialog);
    return update != 0;
}

UpdateNoticeHandler MakeUpdateNoticeHandler(wxWindow* frame, std::weak_ptr<MessageTarget> target,
                                            IDesktop& desktop, IDialogs& dialogs) {
    return [frame, target, &desktop, &dialogs](const std::string& html, int update) {
        return SendToWindow(target.lock(), [frame, &html, update, &desktop, &dialogs] {
            if (ShowUpdateNotice(frame, html, update, desktop, dialogs))
                frame->CallAfter([frame] { frame->Close(true); });
        });
    };
}
