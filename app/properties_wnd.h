#pragma once

// A properties pane with a property grid. The main frame keeps one but never creates its window.

class wxWindow;
class wxChoice;
class wxListCtrl;
class wxPanel;

class CPropertiesWnd {
public:
    CPropertiesWnd() = default;
    CPropertiesWnd(const CPropertiesWnd&) = delete;
    CPropertiesWnd& operator=(const CPropertiesWnd&) = delete;

    // Makes the pane's window: the object choice ("应用程序", "属性窗口") over a two-column
    // property list with sample properties. Nothing in the program calls it.
    wxPanel* Create(wxWindow* parent);
    wxPanel* GetWindow() const { return m_panel; }

private:
    wxPanel* m_panel = nullptr;
    wxChoice* m_combo = nullptr;
    wxListCtrl* m_grid = nullptr;
};
