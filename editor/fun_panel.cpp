#include "editor/fun_panel.h"

#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "editor/core/reference_page.h"
#include "platform/message_box.h"
#include "platform/ui_helpers.h"
#include "platform/web_view_life.h"

CFunPanel::CFunPanel() = default;

CFunPanel::~CFunPanel() = default;

int CFunPanel::CreatePanel(wxWindow* parent, const wxRect& rect) {
    if (!Create(parent, IDC_FUN_PANEL, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE))
        return 0;
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
        return 0;
    m_browser = NewWebView(this, wxID_ANY, wxWebViewDefaultURLStr, wxBORDER_NONE);
    if (!m_browser)
        return 0;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_browser, 1, wxEXPAND);
    SetSizer(sizer);
    m_browser->Bind(wxEVT_WEBVIEW_LOADED, &CFunPanel::OnLoaded, this);
    m_browser->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &CFunPanel::OnScriptMessage, this);
    // The page is the panel's only content: nothing in it may navigate away (a dropped file,
    // a link in a text).
    m_browser->Bind(wxEVT_WEBVIEW_NAVIGATING, [](wxWebViewEvent& event) {
        if (event.GetURL() != "about:blank")
            event.Veto();
    });
    m_browser->AddScriptMessageHandler(kFunctionPageHandler);
    OnInitialUpdate();
    return 1;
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
    FlushPending();
    return 0;
}

bool CFunPanel::RunQuiet(const std::string& script, std::string* result) {
    if (!m_browser)
        return false;
    // A page that is not there yet makes the script fail; that is expected, not news.
    wxLogNull quiet;
    wxString output;
    if (!m_browser->RunScript(wxString::FromUTF8(script), &output))
        return false;
    if (result)
        *result = output.utf8_string();
    return true;
}

bool CFunPanel::FlushPending() {
    if (!m_ready)
        return false;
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
    ShowMessageBox("复制成功!", wxOK | wxICON_INFORMATION, this);
}
