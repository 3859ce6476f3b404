#pragma once

// The update notice: a modal dialog "更新提示" whose only control is a browser showing the
// notice's HTML on the program's own browser host (app/browser_host.h). The browser shows the
// notice and nothing else: every navigation but the dialog's own two loads (the blank page, then
// the notice) is vetoed; what the user opens goes to the user's browser.

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "update/update_check.h"

class MessageTarget;
class wxWebView;
class IDesktop;
class IDialogs;
class wxWebViewEvent;

class CUpdateDlg : public wxDialog {
public:
    static constexpr int kBrowserId = 1024;

    CUpdateDlg(wxWindow* parent, const std::string& html, IDesktop& desktop);

    wxWebView* GetBrowser() const { return m_browser; }
    // Whether the notice has been put into the browser.
    bool IsLoaded() const { return m_loaded; }
    // Addresses the page tried to go to and the dialog refused, in order.
    const std::vector<std::string>& Refused() const { return m_refused; }

private:
    void OnInitDialog(wxInitDialogEvent& event);
    void OnDocumentComplete(wxWebViewEvent& event);
    void OnNavigating(wxWebViewEvent& event);

    wxWebView* m_browser = nullptr;
    bool m_loaded = false;
    int m_ownLoads = 0; // loads of "about:blank" the dialog started and the browser has not begun
    wxString m_html;
    std::vector<std::string> m_refused;
};

// The update check's notice, on the user-interface thread: shows it modally over parent through
// `dialogs`. True when the program must quit afterwards (update non-zero).
bool ShowUpdateNotice(wxWindow* parent, const std::string& html, int update, IDesktop& desktop,
                      IDialogs& dialogs);

// What the main frame hands to its UpdateCheck: the worker's notice is sent to the frame's
// user-interface thread through its message target and shown there with ShowUpdateNotice; a
// mandatory notice then closes the frame by its ordinary close path (modified documents are
// offered for saving first), ending the program. False when the frame is closing or gone.
UpdateNoticeHandler MakeUpdateNoticeHandler(wxWindow* frame, std::weak_ptr<MessageTarget> target,
                                            IDesktop& desktop, IDialogs& dialogs);
