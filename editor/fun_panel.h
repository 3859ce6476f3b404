#pragma once

// The function-description page, the output pane's second tab: an HTML page showing one
// library function's description and example, with a button that copies the example.
//
// The browser loads the page asynchronously: texts set before it is ready are kept and written
// as soon as it is.

#include <map>
#include <string>

#include <wx/panel.h>

#include "platform/command_ids.h"

class wxWebView;
class IDialogs;
class wxWebViewEvent;

// The page's child id in the output pane's tabs.
inline const int IDC_FUN_PANEL = ReserveWxIds(1);

class CFunPanel : public wxPanel {
public:
    // `dialogs` shows the box of the copy button; without it the copy is silent.
    explicit CFunPanel(IDialogs* dialogs = nullptr);
    ~CFunPanel() override;

    // Makes the panel a child of the parent (id 3). Its browser is made, and the page loaded,
    // when the panel is first shown or given a text; where no browser can be made the panel
    // stays empty. 1 on success; 0 when the panel's own window could not be made (it is then no
    // window: delete it).
    int CreatePanel(wxWindow* parent, const wxRect& rect);
    // Loads the page.
    void OnInitialUpdate();

    // Shows a description and an example (UTF-8) as written: each line feed starts a new line,
    // markup characters show as themselves. An empty text empties its element.
    void SetFunctionText(const std::string& description, const std::string& example);
    // Sets the inner HTML of the page's element with the id; 0.
    int SetElementHtml(const std::string& id, const std::string& html);

    // Whether the page has loaded and shows what was last set.
    bool IsPageReady() const { return m_ready && m_pending.empty(); }
    // The inner HTML the page's element holds now (UTF-8); "" before the page is ready.
    std::string GetElementHtml(const std::string& id);
    // What the copy button copies: the example last shown.
    const std::string& GetExampleText() const { return m_example; }
    // The copy button's action: the example to the clipboard, then "复制成功!".
    void CopyExample();

    // The browser, made now if it is not yet; null when it cannot be made.
    wxWebView* GetBrowser();

private:
    IDialogs* m_dialogs = nullptr;
    void OnLoaded(wxWebViewEvent& event);
    // Marks the page ready when it is the one with the elements, and writes what is pending.
    void CheckPageLoaded();
    void OnScriptMessage(wxWebViewEvent& event);
    // Writes the pending element texts; false while the page is not there yet.
    bool FlushPending();
    bool RunQuiet(const std::string& script, std::string* result);
    bool IsClosing() const;
    // Makes the browser and loads the page once; false when the browser cannot be made.
    bool CreateBrowser();

    wxWebView* m_browser = nullptr;
    bool m_browserFailed = false;
    bool m_scriptRunning = false;
    bool m_ready = false;
    std::map<std::string, std::string> m_pending;
    std::string m_example;
};
