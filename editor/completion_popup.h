#pragma once

// The completion popup of a code view (CListBoxEx) with its owner-drawn list (CListBoxCtrl).
// The popup never takes the focus: while it shows, the editor keeps typing and the popup catches
// the editor's arrow keys, Enter and the mouse wheel to choose an item. A click anywhere but on
// the list, or the program losing the activation, hides it.

#include <memory>
#include <string>
#include <vector>

#include <wx/imaglist.h>
#include <wx/popupwin.h>
#include <wx/vlbox.h>
#include <wx/weakref.h>

struct Symbol;
class CTooltipEx;

// The record of one list item.
struct CompletionRecord {
    const Symbol* symbol = nullptr; // not owned
    int image = -1;
};

class CListBoxCtrl : public wxVListBox {
public:
    static constexpr int kRowHeight = 15;
    static constexpr int kTextIndent = 20;

    CListBoxCtrl() = default;

    // Appends an item; its index, or -1 when the list refused it.
    int AddString(const std::string& text);
    void SetItemRecord(int index, std::unique_ptr<CompletionRecord> record);
    // Frees every item's record and empties the list.
    virtual void ResetContent();

    int GetCount() const { return static_cast<int>(m_items.size()); }
    const std::string& GetText(int index) const { return m_items[static_cast<size_t>(index)].text; }
    const CompletionRecord* GetRecord(int index) const;
    // The item whose rectangle holds the client point; -1 when none does.
    int ItemAt(const wxPoint& point) const;
    void SetImageList(wxImageList* images) { m_imageList = images; }
    wxImageList* GetImageList() const { return m_imageList; }

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t) const override { return kRowHeight; }

private:
    struct Item {
        std::string text;
        std::unique_ptr<CompletionRecord> record;
    };
    std::vector<Item> m_items;
    wxImageList* m_imageList = nullptr;
};

class IShell;

class CListBoxEx : public wxPopupWindow {
public:
    // The width of the border drawn round the list.
    static constexpr int kBorder = 1;

    // Registers the popup with the shell's event hooks; the shell also picks the icon colours.
    // Without a shell the popup watches no events of other windows.
    explicit CListBoxEx(IShell* shell = nullptr);
    // Hides the popup and its tip and unregisters it.
    ~CListBoxEx() override;

    // Set before Create: the editor whose keys and wheel the popup takes while shown.
    void SetEditor(wxWindow* editor) { m_editor = editor; }
    // Creates the popup window (hidden) as a popup of the editor.
    bool Create(wxWindow* owner);

    // Sizes the popup for its items and shows it at the screen point without taking the focus;
    // remembers the word's document range. Nothing when the list is empty.
    void ShowAt(const wxPoint& point, int start, int end);
    // Replaces the word by the item's text (its symbol's data).
    void InsertSelection(int index);
    // Shows the item's description beside the popup (the tip is hidden for an empty one).
    void ShowItemTip(int index);
    // Hides the description tip and the popup.
    void Hide();
    // The registry's callback: a mouse press not on the list hides the popup. Always true.
    static bool HookCallback(void* popup, wxEvent& event);

    CListBoxCtrl* GetList() const { return m_list; }
    wxWindow* GetEditor() const { return m_editor; }
    bool IsInserting() const { return m_inserting != 0; }
    int GetWordStart() const { return m_wordStart; }
    int GetWordEnd() const { return m_wordEnd; }
    CTooltipEx* GetItemTipLabel() const { return m_itemTip; }

private:
    void MakeImageList();
    void SubclassEditor();
    void SubclassList();
    // The editor's keys, characters and wheel while the popup lives; true when the popup took
    // the event (the editor then never sees it).
    bool EditorWndProc(wxEvent& event);
    // The list's presses and movements.
    void ListWndProc(wxMouseEvent& event);
    bool OnEditorKeyDown(wxKeyEvent& event);
    bool OnEditorChar(wxKeyEvent& event);
    bool OnEditorWheel(wxMouseEvent& event);
    void MoveSelection(bool down);
    void OnListMouse(wxMouseEvent& event);
    void OnListMotion(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void PlaceList();
    void OnActivateApp(wxActivateEvent& event);

    int m_inserting = 0;
    int m_wordStart = 0, m_wordEnd = 0;
    wxImageList m_imageList;
    CTooltipEx* m_itemTip = nullptr;
    wxWindow* m_editor = nullptr; // not owned
    IShell* m_shell = nullptr;
    CListBoxCtrl* m_list = nullptr;
    int m_pointerInside = 0;
    int m_swallowEnter = 0;
    wxCursor m_savedCursor;
};
