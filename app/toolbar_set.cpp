#include "app/toolbar_set.h"

#include <algorithm>
#include <sstream>

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/config.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "app/main_menu.h"
#include "app/toolbar_images.h"
#include "platform/command_ids.h"

namespace {

wxString T(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

const char* const kProfileGroup = "/Workspace/Toolbars";
constexpr size_t kMaxUserToolbars = ID_VIEW_USER_TOOLBAR_LAST - ID_VIEW_USER_TOOLBAR_FIRST + 1;

std::string JoinIds(const std::vector<int>& ids) {
    std::string text;
    for (int id : ids)
        text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

std::vector<int> SplitIds(const std::string& text) {
    std::vector<int> ids;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ','))
        if (!part.empty())
            ids.push_back(std::atoi(part.c_str()));
    return ids;
}

// A menu item's text without its mnemonic ("(&X)") and key text.
std::string PlainLabel(const wxMenuItem* item) {
    wxString label = item->GetItemLabel().BeforeFirst('\t').BeforeFirst(wxUniChar(0x2003));
    int mnemonic = label.Find("(&");
    if (mnemonic != wxNOT_FOUND && label.length() >= size_t(mnemonic) + 4 &&
        label[mnemonic + 3] == ')')
        label.erase(mnemonic, 4);
    label.Replace("&", "");
    return label.utf8_string();
}

void ScanMenu(const wxMenu* menu, std::vector<CommandInfo>* out) {
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        if (item->IsSubMenu()) {
            ScanMenu(item->GetSubMenu(), out);
            continue;
        }
        int id = CommandOf(item->GetId());
        if ((id >= kPaneToggleToolbar && id <= kPaneToggleToolBox) ||
            (id >= ID_VIEW_USER_TOOLBAR_FIRST && id <= ID_VIEW_USER_TOOLBAR_LAST))
            continue; // pane switches are not commands
        out->push_back({id, PlainLabel(item)});
    }
}

std::string CommandLabel(const std::vector<CommandGroup>& groups, int id) {
    for (const CommandGroup& group : groups)
        for (const CommandInfo& info : group.commands)
            if (info.id == id)
                return info.label;
    return CommandToolTip(id);
}

} // namespace

const std::vector<int>& StandardToolbarCommands() {
    static const std::vector<int> commands = {
        ID_NEW_PROJECT,
        ID_OPEN_PROJECT,
        ID_FILE_SAVE,
        ID_SAVE_ALL,
        0,
        ID_EDIT_REDO,
        ID_EDIT_UNDO,
        ID_EDIT_CUT,
        ID_EDIT_PASTE,
        0,
        ID_RUN_SCRIPT,
        0,
        ID_STOP_SCRIPT,
        0,
        ID_PUBLISH_SCRIPT,
        ID_DEVICE_SNAPSHOT,
        0,
        ID_HELP_FINDER,
    };
    return commands;
}

std::vector<CommandGroup> ScanCommandGroups(const wxMenuBar* menus) {
    std::vector<CommandGroup> groups;
    if (menus) {
        for (size_t i = 0; i < menus->GetMenuCount(); ++i) {
            CommandGroup group;
            group.name = wxMenuItem::GetLabelText(menus->GetMenuLabel(i)).utf8_string();
            group.name = group.name.substr(0, group.name.find('('));
            ScanMenu(menus->GetMenu(i), &group.commands);
            groups.push_back(std::move(group));
        }
    }
    CommandGroup toolbar{"工具栏", {}};
    for (int id : StandardToolbarCommands()) {
        bool known = false;
        for (const CommandGroup& group : groups)
            for (const CommandInfo& info : group.commands)
                known = known || info.id == id;
        if (id && !known)
            toolbar.commands.push_back({id, CommandToolTip(id)});
    }
    groups.push_back(std::move(toolbar));
    CommandGroup all{"所有命令", {}};
    for (const CommandGroup& group : groups)
        for (const CommandInfo& info : group.commands)
            if (std::none_of(all.commands.begin(), all.commands.end(),
                             [&](const CommandInfo& c) { return c.id == info.id; }))
                all.commands.push_back(info);
    groups.push_back(std::move(all));
    return groups;
}

ToolbarSet::ToolbarSet(wxFrame* frame, wxAuiManager& manager)
    : m_frame(frame), m_manager(manager) {}

void ToolbarSet::Create() {
    wxConfigBase* config = wxConfigBase::Get();
    ToolbarDef standard{kStandardToolbarId, "标准", StandardToolbarCommands()};
    wxString stored;
    if (config->Read(wxString(kProfileGroup) + "/Standard", &stored))
        standard.commands = SplitIds(stored.utf8_string());
    m_defs.push_back(standard);
    for (int id = ID_VIEW_USER_TOOLBAR_FIRST; id <= ID_VIEW_USER_TOOLBAR_LAST; ++id) {
        wxString group = wxString::Format("%s/User%d", kProfileGroup, id);
        wxString name;
        if (!config->Read(group + "/Name", &name))
            continue;
        ToolbarDef def{id, name.utf8_string(), {}};
        if (config->Read(group + "/Commands", &stored))
            def.commands = SplitIds(stored.utf8_string());
        m_defs.push_back(def);
    }
    for (const ToolbarDef& def : m_defs)
        Build(def);
}

void ToolbarSet::Save() const {
    wxConfigBase* config = wxConfigBase::Get();
    config->DeleteGroup(kProfileGroup);
    for (const ToolbarDef& def : m_defs) {
        if (def.id == kStandardToolbarId) {
            if (def.commands != StandardToolbarCommands())
                config->Write(wxString(kProfileGroup) + "/Standard", T(JoinIds(def.commands)));
            continue;
        }
        wxString group = wxString::Format("%s/User%d", kProfileGroup, def.id);
        config->Write(group + "/Name", T(def.name));
        config->Write(group + "/Commands", T(JoinIds(def.commands)));
    }
    config->Flush();
}

const ToolbarDef* ToolbarSet::Find(int id) const {
    for (const ToolbarDef& def : m_defs)
        if (def.id == id)
            return &def;
    return nullptr;
}

ToolbarDef* ToolbarSet::FindMutable(int id) {
    return const_cast<ToolbarDef*>(Find(id));
}

std::string ToolbarSet::PaneName(int id) const {
    return id == kStandardToolbarId ? "toolbar" : "usertoolbar" + std::to_string(id);
}

wxAuiToolBar* ToolbarSet::ToolBar(int id) const {
    wxAuiPaneInfo& pane = m_manager.GetPane(PaneName(id));
    return pane.IsOk() ? dynamic_cast<wxAuiToolBar*>(pane.window) : nullptr;
}

namespace {

void FillTools(wxAuiToolBar* bar, const ToolbarDef& def, const std::vector<CommandGroup>& groups) {
    bool user = def.id != kStandardToolbarId;
    for (int command : def.commands) {
        if (!command) {
            bar->AddSeparator();
            continue;
        }
        // User toolbars show the command's name beside its image, as the commands from menus
        // have no image of their own.
        wxString label = T(user ? CommandLabel(groups, command) : CommandToolTip(command));
        bar->AddTool(WxId(command), label, ToolbarBitmap(command), T(CommandToolTip(command)),
                     wxITEM_NORMAL);
        bar->SetToolLongHelp(WxId(command), T(CommandStatusText(command)));
    }
    // The customise button: the toolbar's drop-down at its end offers "自定义...".
    wxAuiToolBarItemArray prepend, append;
    wxAuiToolBarItem customize;
    customize.SetKind(wxITEM_NORMAL);
    customize.SetId(WxId(ID_VIEW_CUSTOMIZE));
    customize.SetLabel(T(CommandMenuText(ID_VIEW_CUSTOMIZE)));
    append.Add(customize);
    bar->SetCustomOverflowItems(prepend, append);
    bar->Realize();
}

} // namespace

void ToolbarSet::Build(const ToolbarDef& def) {
    bool user = def.id != kStandardToolbarId;
    long style = wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER | wxAUI_TB_OVERFLOW;
    if (user)
        style |= wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT;
    auto* bar = new wxAuiToolBar(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    bar->SetToolBitmapSize(wxSize(16, 16));
    FillTools(bar, def, ScanCommandGroups(m_frame->GetMenuBar()));
    m_manager.AddPane(bar, wxAuiPaneInfo()
                               .Name(PaneName(def.id))
                               .Caption(T(def.name))
                               .ToolbarPane()
                               .Top()
                               .Row(user ? 1 : 0)
                               .Gripper(true));
    if (m_onBuilt)
        m_onBuilt(bar);
}

void ToolbarSet::Rebuild(int id) {
    const ToolbarDef* def = Find(id);
    wxAuiToolBar* bar = ToolBar(id);
    if (!def || !bar)
        return;
    bar->Clear();
    FillTools(bar, *def, ScanCommandGroups(m_frame->GetMenuBar()));
    wxAuiPaneInfo& pane = m_manager.GetPane(bar);
    pane.Caption(T(def->name)).BestSize(bar->GetBestSize());
    m_manager.Update();
    bar->Refresh();
}

int ToolbarSet::CreateUserToolbar(const std::string& name) {
    if (m_defs.size() - 1 >= kMaxUserToolbars)
        return 0;
    int id = ID_VIEW_USER_TOOLBAR_FIRST;
    while (Find(id))
        ++id;
    m_defs.push_back({id, name.empty() ? NewToolbarName() : name, {}});
    Build(m_defs.back());
    m_manager.Update();
    Save();
    return id;
}

std::string ToolbarSet::NewToolbarName() const {
    for (int number = 1;; ++number) {
        std::string name = "自定义" + std::to_string(number);
        if (!FindByName(name))
            return name;
    }
}

const ToolbarDef* ToolbarSet::FindByName(const std::string& name) const {
    for (const ToolbarDef& def : m_defs)
        if (def.name == name)
            return &def;
    return nullptr;
}

bool ToolbarSet::Rename(int id, const std::string& name) {
    ToolbarDef* def = FindMutable(id);
    if (!def || name.empty())
        return false;
    def->name = name;
    m_manager.GetPane(PaneName(id)).Caption(T(name));
    m_manager.Update();
    Save();
    return true;
}

bool ToolbarSet::Delete(int id) {
    if (id == kStandardToolbarId || !Find(id))
        return false;
    wxAuiToolBar* bar = ToolBar(id);
    if (bar) {
        m_manager.DetachPane(bar);
        bar->Destroy();
    }
    m_defs.erase(std::remove_if(m_defs.begin(), m_defs.end(),
                                [id](const ToolbarDef& def) { return def.id == id; }),
                 m_defs.end());
    m_manager.Update();
    Save();
    return true;
}

bool ToolbarSet::AddCommand(int id, int command) {
    ToolbarDef* def = FindMutable(id);
    if (!def || command <= 0)
        return false;
    def->commands.push_back(command);
    Rebuild(id);
    Save();
    return true;
}

bool ToolbarSet::RemoveCommand(int id, int command) {
    ToolbarDef* def = FindMutable(id);
    if (!def)
        return false;
    auto it = std::find(def->commands.begin(), def->commands.end(), command);
    if (it == def->commands.end())
        return false;
    def->commands.erase(it);
    Rebuild(id);
    Save();
    return true;
}

void ToolbarSet::ResetStandard() {
    if (ToolbarDef* def = FindMutable(kStandardToolbarId)) {
        def->commands = StandardToolbarCommands();
        Rebuild(kStandardToolbarId);
        Save();
    }
}

void ToolbarSet::Show(int id, bool show) {
    wxAuiPaneInfo& pane = m_manager.GetPane(PaneName(id));
    if (!pane.IsOk())
        return;
    pane.Show(show);
    m_manager.Update();
}

bool ToolbarSet::IsShown(int id) const {
    wxAuiPaneInfo& pane = m_manager.GetPane(PaneName(id));
    return pane.IsOk() && pane.IsShown();
}

std::unique_ptr<wxMenu> ToolbarSet::CreatePaneMenu() const {
    auto menu = std::make_unique<wxMenu>();
    for (const ToolbarDef& def : m_defs)
        menu->AppendCheckItem(WxId(def.id == kStandardToolbarId ? kPaneToggleToolbar : def.id),
                              T(def.name));
    for (int pane :
         {kPaneToggleFileView, kPaneToggleOutput, kPaneToggleToolHelp, kPaneToggleToolBox})
        menu->AppendCheckItem(WxId(pane), T(CommandMenuText(pane)));
    menu->AppendSeparator();
    menu->Append(WxId(ID_VIEW_CUSTOMIZE), T(CommandMenuText(ID_VIEW_CUSTOMIZE)));
    return menu;
}

void ToolbarSet::RefreshViewMenu(wxMenuBar* menus) const {
    wxMenu* panes = nullptr;
    if (!menus || !menus->FindItem(WxId(kPaneToggleToolbar), &panes) || !panes)
        return;
    for (int id = ID_VIEW_USER_TOOLBAR_FIRST; id <= ID_VIEW_USER_TOOLBAR_LAST; ++id)
        if (panes->FindItem(WxId(id)))
            panes->Destroy(WxId(id));
    size_t position = 1;
    for (const ToolbarDef& def : m_defs)
        if (def.id != kStandardToolbarId)
            panes->InsertCheckItem(position++, WxId(def.id), T(def.name));
}
