#pragma once

// The project explorer pane: the open projects as a tree and the project commands. The tree's
// content and every rule live in ProjectTree; this pane shows it and asks the user.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/panel.h>
#include <wx/treectrl.h>

#include "platform/view_tree.h"
#include "project/core/project_tree.h"

class IDialogs;
class IShell;
class wxMenu;

class CFileView : public wxPanel, private ProjectTreeListener, private ProjectDocumentHost {
public:
    // The shell opens the documents, shows function help and the dialogs.
    CFileView(wxWindow* parent, IShell& shell, int id = wxID_ANY);
    ~CFileView() override;

    // Reopens the projects of "hisproj.xml"; the main frame calls it once the pane is docked.
    void LoadRecentProjects();

    // The project file of the first open project holding the file; "" when none.
    std::string FindProjectForFile(const std::string& path) const;
    bool GetItemInfo(const wxTreeItemId& item, ProjectItemInfo* info) const;

    OpenProjectResult OpenProject(const std::string& path, bool addToList);

    // Main-menu commands.
    void OnNewProject();
    void OnOpenProject();

    // Item commands on the selected item.
    void OnOpenItem();
    void OnNewItem();
    void OnAddExistingItem();
    void OnDeleteItem();
    void OnRemoveItem();
    void OnRenameItem();
    void OnOpenContainingFolder();
    void OnGeneratePlugin();

    void OpenItem(const wxTreeItemId& item, bool expand);
    void RenameItem(const wxTreeItemId& item, const std::string& text);

    // The context menu for a point in screen coordinates: null when none is shown there. The
    // item under the point is selected and the enable map set.
    std::unique_ptr<wxMenu> PrepareContextMenu(const wxPoint& screenPoint);
    bool IsCommandEnabled(int windowsId) const { return m_model.IsCommandEnabled(windowsId); }

    CViewTree* GetTree() const { return m_tree; }
    ProjectTree& GetModel() { return m_model; }
    wxTreeItemId ItemOf(const ProjectNode* node) const;
    ProjectNode* NodeOf(const wxTreeItemId& item) const;

    // Wx ids of the explorer's commands (their Windows ids exceed wx's limit).
    static int CommandWxId(int windowsId);

    // What "generate plug-in" hands on (the script's path); the main frame sets it.
    void SetGeneratePluginHandler(std::function<void(const std::string&)> handler);

private:
    // ProjectTreeListener
    void OnNodeInserted(ProjectNode* node, int index) override;
    void OnNodeRemoving(ProjectNode* node) override;
    void OnNodeTextChanged(ProjectNode* node) override;
    // ProjectDocumentHost
    bool AskToSaveDocuments(int kind, const std::string& path, bool folder) override;
    void CloseDocuments(int kind, const std::string& path, bool folder) override;
    void RenameDocuments(int kind, const std::string& from, const std::string& to,
                         bool folder) override;

    void BuildImageList();
    void BindEvents();
    void DeleteOrRemoveItem(bool erase);
    ProjectNode* SelectedNode() const;
    void OnContextMenu(wxContextMenuEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);

    IDialogs& Dialogs();

    CViewTree* m_tree = nullptr;
    IShell& m_shell;
    std::function<void(const std::string&)> m_generatePlugin;
    ProjectTree m_model;
    std::unordered_map<const ProjectNode*, wxTreeItemId> m_items;
};
