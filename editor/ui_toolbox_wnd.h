#pragma once

// The UI designer's palette pane: a palette whose items insert layout elements at the caret of
// the active layout view, and the "预览" button that shows the active layout on the connected
// device.

#include <map>
#include <string>

#include <wx/panel.h>

#include "platform/command_ids.h"

class IShell;
class CToolBoxCtrl;
class CToolElement;
class wxButton;
class wxUpdateUIEvent;
class wxView;

// Ids of the pane's children.
inline const int IDC_UI_TOOLBOX = ReserveWxIds(1);
inline const int IDC_UI_PREVIEW = ReserveWxIds(1);
// The pane's id in the main frame.
inline const int kUiToolBoxPaneId = ReserveWxIds(1);

// Hands the text to the view, which inserts it at the caret of a layout and
// ignores it in a Lua script. The one way the palette reaches a code view.
void SendInsertSnippet(wxView* view, const std::string& text);

class CUIToolBoxWnd : public wxPanel {
public:
    // The shell gives the device state, the project of a layout and the message boxes.
    CUIToolBoxWnd(wxWindow* parent, IShell& shell, int id = kUiToolBoxPaneId);
    ~CUIToolBoxWnd() override;

    // The preview button: saves the active document and, when it is a layout of an open project,
    // previews it on the device with the project's resource package.
    void PreviewUi();
    // The preview command's state: enabled exactly while a device is connected.
    bool IsPreviewEnabled() const;

    void AdjustLayout();

    CToolBoxCtrl* GetPalette() const { return m_toolBox; }
    wxButton* GetPreviewButton() const { return m_btnPreview; }
    const std::map<std::string, std::string>& GetSnippets() const { return m_snippets; }

private:
    void FillPalette();
    // A palette item was clicked: its snippet goes to the active view.
    void OnToolBoxClick(const CToolElement& item);
    void OnUpdatePreview(wxUpdateUIEvent& event);

    CToolBoxCtrl* m_toolBox = nullptr;
    wxButton* m_btnPreview = nullptr;
    std::map<std::string, std::string> m_snippets;
    IShell& m_shell;
};
