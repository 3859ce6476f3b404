#pragma once

// The code view of scripts (".lua", a Lua view) and layouts (".ui", a layout view): the editing
// commands of the program (go to line, find, comment, uncomment, format), bracket closing,
// automatic indentation, snippet insertion in layouts and the project's plug-in functions as a
// second symbol source of Lua views.

#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>
#include <wx/weakref.h>

#include "editor/core/completion_tip.h"
#include "editor/scintilla_view.h"
#include "luamodel/symbol_trie.h"

class CHoverTip;
class CListBoxEx;
class wxContextMenuEvent;
class wxKeyEvent;
class wxMenu;
struct Symbol;

class CvemtView : public CScintillaView {
public:
    CvemtView();
    ~CvemtView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    // Lua views load the plug-in symbols of their project.
    void OnInitialUpdate() override;
    void OnCharAdded(wxStyledTextEvent& event) override;
    // The completion triggers: a change marks the popup for a refresh at the next update.
    void OnModified(wxStyledTextEvent& event) override;
    void OnUpdateUI(wxStyledTextEvent& event) override;

    // The word around a document position (see FindWordInLine) and its start; false when none.
    bool GetWordAtPos(int position, std::string* word, int* start);
    // A mouse movement over the editor at a client point: restarts the hover timer.
    void TrackHover(int x, int y);
    // Made at their first use: the popup and the tip cost an open that never needs them.
    CListBoxEx* GetCompletionPopup();
    CHoverTip* GetHoverTip();
    const HoverState& GetHoverState() const { return m_hover; }

    bool IsLua() const { return m_isLua; }

    // Commands.
    void OnGotoLine();
    void OnFindReplace();
    void OnComment();
    void OnUncomment();
    void OnFormatText();
    // From the UI palette: in a layout view, the text at the caret with its following lines
    // indented like the caret's line; the caret stays before it. Nothing in a Lua view.
    void InsertSnippet(const std::string& text);

    // Appends the plug-in symbols whose name starts with the prefix; returns the list's size.
    int FindPluginSymbols(const std::string& prefix, std::vector<Symbol*>& list) const;
    const SymbolTrie& GetPluginSymbols() const { return m_pluginSymbols; }
    // Reads the plug-in functions of the project holding the document (Lua views).
    void LoadPluginSymbols();

    // The code view's context menu: cut, copy, paste, then the view's own commands.
    std::unique_ptr<wxMenu> CreateContextMenu() const;
    // Whether a command of the view is enabled now (Windows id).
    bool IsCommandEnabled(int windowsId);

protected:
    CScintillaCtrl* CreateEditor(wxWindow* parent) override;
    bool CountsLinesAsLua() const override { return m_isLua; }

private:
    void BindCommands();
    void OnEditorKeyDown(wxKeyEvent& event);
    // A closing bracket typed right before the one typing put in steps over it.
    void OnEditorChar(wxKeyEvent& event);
    // Whether the character at the position is this closer, put in by typing its opener.
    bool IsAutoCloserAt(int position, int closer);
    // Backspace between an opener and the closer typing put in: both go. False when not there.
    bool RemoveAutoPair();
    void OnEditorContextMenu(wxContextMenuEvent& event);
    bool HasSelection();
    // The document's file, or its title while it has none: what messages about it name.
    std::string LayoutName() const;

    bool m_isLua = false;
    SymbolTrie m_pluginSymbols;

    // Completion popup and hover tip.
    void BindEditorMouse();
    void RefreshCompletion();
    void OnHoverTimer(wxTimerEvent& event);
    void OnEditorMouse(wxMouseEvent& event);
    static constexpr int kHoverTimerId = 256;
    HoverState m_hover;
    std::unique_ptr<CHoverTip> m_hoverTip;
    wxWeakRef<CListBoxEx> m_completion;
    int m_completionPending = 0;
    bool m_completionFailed = false;
    wxTimer m_hoverTimer;

    wxDECLARE_DYNAMIC_CLASS(CvemtView);
};
