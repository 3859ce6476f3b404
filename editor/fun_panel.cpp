#include "editor/fun_panel.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include "editor/core/reference_page.h"
#include "platform/dialogs.h"
#include "platform/ui_helpers.h"
#include "platform/web_view.h"

CFunPanel::CFunPanel(IDialogs* dialogs) : m_dialogs(dialogs) {}

CFunPanel::~CFunPanel() = default;

int CFunPanel::CreatePanel(wxWindow* parent, const wxRect& rect) {
    if (!Create(parent, IDC_FUN_PANEL, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE))
        return 0;
    SetSizer(new wxBoxSizer(wxVERTICAL));
    // The browser starts a process of its own and takes longer than the rest of the main
    // window together: it is made when the page is first shown or first given a text.
    Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        event.Skip();
        if (!m_browser)
            CallAfter([this] { CreateBrowser(); });
    });
    return 1;
}

bool CFunPanel::CreateBrowser() {
    if (m_browser)
        return true;
    if (m_browserFailed)
        return false;
    m_browser = web_view::New(this, wxID_ANY, "about:blank");
    if (!m_browser) {
        m_browserFailed = true;
        return false;
    }
    GetSizer()->Add(m_browser, 1, wxEXPAND);
    Layout();
    m_browser->Bind(web_view::Loaded(), &CFunPanel::OnLoaded, this);
    m_browser->Bind(web_view::ScriptMessageReceived(), &CFunPanel::OnScriptMessage, this);
    // The page is the panel's only content: nothing in it may navigate away (a dropped file,
    // a link in a text).
    m_browser->Bind(web_view::Navigating(), [](wxWebViewEvent& event) {
        if (event.GetURL() != "about:blank")
            event.Veto();
    });
    m_browser->AddScriptMessageHandler(kFunctionPageHandler);
    OnInitialUpdate();
    return true;
}

wxWebView* CFunPanel::GetBrowser() {
    CreateBrowser();
    return m_browser;
}

void CFunPanel::OnInitialUpdate() {
    if (!m_browser)
        return;
    m_ready = false;
    m_browser->SetPage(wxString::FromUTF8(FunctionPageHtml()), wxString());
}

void CFunPanel::SetFunctionText(const std::string& description, const std::string& example) {
    m_example = example;
    SetElementHtml("desc", FunctionTextToHtml(description));
    SetElementHtml("demoText", FunctionTextToHtml(example));
}

int CFunPanel::SetElementHtml(const std::string& id, const std::string& html) {
    m_pending[id] = html;
    CreateBrowser();
    FlushPending();
    return 0;
}

// Whether the panel's window is on its way out. A script's wait runs the event loop, idle time
// included, where a window whose deletion is pending is deleted: with the browser under it.
bool CFunPanel::IsClosing() const {
    wxWindow* top = wxGetTopLevelParent(const_cast<CFunPanel*>(this));
    return IsBeingDeleted() ||
           (top && (top->IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(top)));
}

bool CFunPanel::RunQuiet(const std::string& script, std::string* result) {
    if (!m_browser || m_scriptRunning || IsClosing())
        return false;
    // A synchronous script runs the event loop until its answer comes. A second script started
    // from there (a load event, a text set meanwhile) would take the first one's answer, and its
    // own would come later, to a browser that may be gone by then: one script at a time.
    m_scriptRunning = true;
    // A page that is not there yet makes the script fail; that is expected, not news.
    wxLogNull quiet;
    wxString output;
    bool ok = m_browser->RunScript(wxString::FromUTF8(script), &output);
    m_scriptRunning = false;
    if (ok && result)
        *result = output.utf8_string();
    return ok;
}

bool CFunPanel::FlushPending() {
    if (!m_ready)
        return false;
    if (m_scriptRunning) {
        CallAfter([this] { FlushPending(); });
        return false;
    }
    while (!m_pending.empty()) {
        auto first = m_pending.begin();
        std::string done;
        if (!RunQuiet(SetElementHtmlScript(first->first, first->second), &done) || done != "1") {
            m_ready = false; // the page went; the next load writes the texts
            return false;
        }
        m_pending.erase(first);
    }
    return true;
}

std::string CFunPanel::GetElementHtml(const std::string& id) {
    std::string html;
    if (!m_ready || !RunQuiet(GetElementHtmlScript(id), &html))
        return std::string();
    return html;
}

void CFunPanel::OnLoaded(wxWebViewEvent& event) {
    event.Skip();
    CheckPageLoaded();
}

void CFunPanel::CheckPageLoaded() {
    if (m_scriptRunning) {
        CallAfter([this] { CheckPageLoaded(); });
        return;
    }
    // The browser reports its blank start page too; only the page with the elements counts.
    std::string present;
    if (!RunQuiet("document.getElementById(\"demoText\")?1:0", &present) || present != "1")
        return;
    m_ready = true;
    FlushPending();
}

void CFunPanel::OnScriptMessage(wxWebViewEvent& event) {
    if (event.GetString().utf8_string() == kFunctionPageCopyMessage)
        CopyExample();
}

void CFunPanel::CopyExample() {
    SetClipboardText(m_example);
    if (m_dialogs)
        m_dialogs->MessageBox("复制成功!", wxOK | wxICON_INFORMATION, this);
}
