#pragma once

// The tips of the code views: the process-wide description tip that the completion popup shows
// beside its selected item, and the hover tip a Lua view shows for the function under the
// resting mouse. Both are popups that never take the focus or the activation.

#include <string>

#include <wx/colour.h>
#include <wx/modalhook.h>
#include <wx/popupwin.h>
#include <wx/timer.h>
#include <wx/weakref.h>

class CTooltipEx;

// Tips draw dark text on a light background of their own, never the theme's tooltip colours:
// those come in pairs made for the theme's own tooltips and can be light on light here.
extern const wxColour kTipTextColour;
extern const wxColour kDescriptionTipColour;
// The line round a tip or the completion list: GTK draws no border on a popup window, so the
// popup's own colour shows as one round what it holds.
extern const wxColour kPopupBorderColour;
constexpr int kPopupBorder = 1;

// A popup holding one label inside a border.
class CTipPopup : public wxPopupWindow {
public:
    CTipPopup(wxWindow* parent, const wxColour& background, const wxColour& text, int maxWidth);
    // Sets the text and fits the popup to it.
    void SetTipText(const std::string& text);
    const std::string& GetTipText() const;
    CTooltipEx* GetTipLabel() const { return m_label; }
    // Moves the popup's top-left corner to the screen point, kept on the point's display.
    void MoveOnScreen(const wxPoint& point);

private:
    CTooltipEx* m_label = nullptr;
    int m_maxWidth;
};

// --- description tip ---------------------------------------------------------------------------

constexpr int kDescriptionTipMaxWidth = 700;

// Makes the description tip as a popup of the owner's top-level window; null when that fails.
// It lives with that window and is made anew on a later use once the window is gone.
CTipPopup* CreateDescriptionTipWindow(wxWindow* owner);
// The description tip when it exists.
CTipPopup* GetDescriptionTip();
// Shows the text in the description tip with its top-left corner at the screen point.
void ShowDescriptionTip(wxWindow* owner, const std::string& text, int x, int y);
// Shows it beside the rectangle (screen coordinates) with its top at y: to the right when it
// fits on the rectangle's display, else to the left; it never covers the rectangle.
void ShowDescriptionTipBeside(wxWindow* owner, const std::string& text, const wxRect& beside,
                              int y);
void HideDescriptionTip();

// --- hover tip ---------------------------------------------------------------------------------

// The hover tip of a code view: one tool, the editor. It shows its text below the pointer while
// the mouse rests over the editor, hides after 10 s, on a click, when the pointer leaves the
// editor, when its text becomes empty, when the editor loses the focus and when a modal dialog
// opens (it stays hidden while one runs: the tip floats above every window).
class CHoverTip : public wxEvtHandler, private wxModalDialogHook {
public:
    static constexpr int kAutoPopMs = 10000;
    static constexpr int kMaxWidth = 300;

    // The tip of a code view draws on RGB(252, 252, 252); other tools give their colour.
    explicit CHoverTip(wxWindow* tool, const wxColour& background = wxColour(252, 252, 252));
    ~CHoverTip() override;

    // The tool's mouse events, relayed by the view.
    void RelayEvent(const wxMouseEvent& event);
    // An empty text hides the tip; a new text shows while the pointer is over the tool (unless
    // `show` is false: the text then waits for the next call).
    void UpdateTipText(const std::string& text, bool show = true);
    const std::string& GetText() const { return m_text; }
    bool IsTipShown() const;
    CTipPopup* GetPopup() const { return m_popup; }

private:
    void Show();
    void HideTip();
    void OnToolKillFocus(wxFocusEvent& event);
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

    wxWeakRef<wxWindow> m_tool;
    int m_modalDialogs = 0; // modal dialogs running
    wxColour m_background;
    wxWeakRef<CTipPopup> m_popup;
    std::string m_text;
    wxTimer m_autoPop;
};
