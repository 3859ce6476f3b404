#pragma once

// The function-reference pane: the library's functions by category in a tree, a function's tip
// as the tree's tooltip, a search text that filters the tree, and on a double-click the
// function's description and example on the output pane's description page.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/treebase.h>

#include "editor/core/reference_catalog.h"

#include "platform/command_ids.h"

class CHoverTip;
class IShell;
class CViewTree;
class MessageTarget;
class wxButton;
class wxKeyEvent;
class wxMouseEvent;
class wxTextCtrl;
class wxTreeEvent;

// Ids of the pane's children.
inline const int IDC_HELP_SEARCH_EDIT = ReserveWxIds(1);
inline const int IDC_HELP_SEARCH = ReserveWxIds(1);
inline const int IDC_HELP_TREE = ReserveWxIds(1);
// The pane's id in the main frame.
inline const int kToolHelpPaneId = ReserveWxIds(1);

// The pane's children and its tree are made when it is first shown or asked about, or when
// Build is called (the main frame does so once the window has first painted): a pane behind
// another tab costs the start nothing.
class CToolHelpWnd : public wxPanel {
public:
    // The shell's output pane shows a function's help.
    CToolHelpWnd(wxWindow* parent, IShell& shell, int id = kToolHelpPaneId);
    // Makes the children and fills the tree, once.
    void Build();
    ~CToolHelpWnd() override;

    // Refilters by the search text, names only (what typing does).
    void FilterTree();
    // Refilters by the search text, names or tips (what the search button does), on the
    // user-interface thread.
    void SearchTree();
    // The search button: disables the search text and the button and searches on a worker; both
    // come back enabled when the tree shows the result.
    void OnSearch();
    bool IsSearching() const { return m_searching; }

    // The double-click's action on a tree item: a function with an example shows its
    // description and example on the description page.
    void ShowFunctionOf(const wxTreeItemId& item);
    // The tooltip's hit test at a point of the tree: on a function's label with a tip, the
    // tooltip shows that tip; elsewhere it keeps the last one.
    void UpdateTipAt(const wxPoint& treePoint);
    const std::string& GetTipText() const { return m_tipText; }
    // The tree's tooltip: it shows the tip once the mouse rests on the tree.
    CHoverTip* GetTreeTip() const { return Built().m_treeTip.get(); }
    static constexpr int kTipInitialMs = 500;

    void AdjustLayout();

    CViewTree* GetTree() const { return Built().m_tree; }
    wxTextCtrl* GetSearchEdit() const { return Built().m_edit; }
    wxButton* GetSearchButton() const { return Built().m_button; }
    const ReferenceCatalog& GetCatalog() const { return Built().m_catalog; }
    // The function shown by a tree item, or null for a category item.
    const ReferenceFunction* FunctionOf(const wxTreeItemId& item) const;

private:
    struct FunctionItem;
    // The pane, built.
    CToolHelpWnd& Built() const;

    void FillTree();
    void BuildImages();
    // Shows exactly the functions flagged (one flag per function of the catalogue's sorted
    // order); the search text decides whether categories are expanded.
    void ApplyMatches(const std::vector<char>& matches, const std::string& text);
    wxTreeItemId FindCategory(const std::string& name) const;
    std::string SearchText() const;

    void OnEditCharHook(wxKeyEvent& event);
    void OnTreeActivated(wxTreeEvent& event);
    void OnTreeMotion(wxMouseEvent& event);
    void OnTreeMouse(wxMouseEvent& event);

    wxTextCtrl* m_edit = nullptr;
    wxButton* m_button = nullptr;
    CViewTree* m_tree = nullptr;
    IShell& m_shell;
    ReferenceCatalog m_catalog;
    // One record per function of the catalogue's sorted order.
    std::vector<std::unique_ptr<FunctionItem>> m_items;
    std::string m_tipText;
    std::unique_ptr<CHoverTip> m_treeTip;
    wxTimer m_tipRest;
    bool m_searching = false;
    std::shared_ptr<MessageTarget> m_target;
    std::thread m_searchWorker; // joined by the destructor
};
