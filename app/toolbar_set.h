#pragma once

// The frame's toolbars: the standard toolbar and up to ten user toolbars (ids from
// ID_VIEW_USER_TOOLBAR_FIRST), each a list of commands (0 is a separator) with the customise
// button at its end. Changes are kept in the profile under "/Workspace/Toolbars", which the
// restored initial layout drops.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxAuiManager;
class wxAuiToolBar;
class wxFrame;
class wxMenu;
class wxMenuBar;

constexpr int kStandardToolbarId = 128;

struct ToolbarDef {
    int id = 0;                // kStandardToolbarId or a user toolbar's id
    std::string name;          // the pane's caption
    std::vector<int> commands; // Windows command ids, 0 for a separator
};

// A command the customise dialog offers, from the scanned menus or the standard toolbar.
struct CommandInfo {
    int id;
    std::string label;
};
struct CommandGroup {
    std::string name;
    std::vector<CommandInfo> commands;
};

// The menu groups of the menu bar with their commands (sub-menus flattened, mnemonics and key
// texts dropped), then the standard toolbar's commands that no menu has, then every command.
std::vector<CommandGroup> ScanCommandGroups(const wxMenuBar* menus);
// The standard toolbar as it ships.
const std::vector<int>& StandardToolbarCommands();

class ToolbarSet {
public:
    ToolbarSet(wxFrame* frame, wxAuiManager& manager);

    // Creates the toolbars from the profile (the standard toolbar as it ships when the profile
    // has none); call before the workspace layout is restored.
    void Create();
    void Save() const;

    const std::vector<ToolbarDef>& Defs() const { return m_defs; }
    const ToolbarDef* Find(int id) const;
    wxAuiToolBar* ToolBar(int id) const;
    std::string PaneName(int id) const;

    // A new user toolbar at the top; its id, or 0 when ten exist already. An empty name gives
    // NewToolbarName().
    int CreateUserToolbar(const std::string& name);
    // "自定义N" with the smallest N no toolbar is named after.
    std::string NewToolbarName() const;
    const ToolbarDef* FindByName(const std::string& name) const;
    bool Rename(int id, const std::string& name);
    // User toolbars only.
    bool Delete(int id);
    bool AddCommand(int id, int command);
    bool RemoveCommand(int id, int command);
    // The standard toolbar's commands as it ships.
    void ResetStandard();
    void Show(int id, bool show);
    bool IsShown(int id) const;

    // Menu of toolbars and panes: a check item per toolbar (its Windows id; the standard toolbar
    // kPaneToggleToolbar) and pane, then "自定义..." (ID_VIEW_CUSTOMIZE).
    std::unique_ptr<wxMenu> CreatePaneMenu() const;
    // Brings the "工具栏和停靠窗口(&T)" sub-menu of the menu bar up to date.
    void RefreshViewMenu(wxMenuBar* menus) const;

    // Called when a toolbar was made or rebuilt (the frame gives it the look's art).
    void SetOnToolbarBuilt(std::function<void(wxAuiToolBar*)> callback) {
        m_onBuilt = std::move(callback);
    }

private:
    void Build(const ToolbarDef& def);
    void Rebuild(int id);
    ToolbarDef* FindMutable(int id);

    wxFrame* m_frame;
    wxAuiManager& m_manager;
    std::vector<ToolbarDef> m_defs;
    std::function<void(wxAuiToolBar*)> m_onBuilt;
};
