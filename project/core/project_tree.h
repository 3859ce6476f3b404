#pragma once

// The project explorer's tree without the window: open projects as roots, their four groups, the
// folders and files listed in the project files and the functions of plug-ins. Every change made
// here ends by rewriting the project file from the tree (SaveProject). The explorer window mirrors
// the tree through ProjectTreeListener and shows the messages handed to the message sink.
//
// All paths are UTF-8; on the file system they are native ("/"). Item texts are one path part.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/path_parts.h"
#include "editor/core/symbol.h"
#include "project/core/project_file.h"

// Images of the explorer's image list.
enum ProjectImage : int {
    kImageFolder = 0,
    kImageScript = 1,
    kImageDocument = 2,
    kImagePlugin = 3,
    kImageFunction = 4,
};
// Image of a file item of a group kind (0 gives the folder image).
int ProjectImageOfKind(int kind);

// Commands of the explorer (ids of the main menu and the context menu).
enum ProjectCommand : int {
    kCmdToolbarButton = 135,
    kCmdOpenItem = 136,
    kCmdNewProject = 32778,
    kCmdOpenProject = 32780,
    kCmdRemoveItem = 32783,
    kCmdDeleteItem = 32784,
    kCmdRenameItem = 32788,
    kCmdNewItem = 32798,
    kCmdAddExistingItem = 32807,
    kCmdOpenContainingFolder = 32829,
    kCmdGeneratePlugin = 32858,
};

// The record of a root (kind 0) or group item (kind 1..4).
struct ProjectItemData {
    int kind = 0;
    PathParts path;  // root: the project file; group: the group folder
    PathParts entry; // root: the project name; group: the entry file (plug-ins: the folder)
};

class ProjectNode {
public:
    const std::string& text() const { return m_text; }
    int image() const { return m_image; }
    ProjectNode* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<ProjectNode>>& children() const { return m_children; }
    // Present on roots and groups only.
    const ProjectItemData* data() const { return m_data.get(); }
    // Present on plug-in function items only.
    const Symbol* symbol() const { return m_symbol.get(); }
    ProjectNode* FindChild(const std::string& text) const;
    int IndexInParent() const;

private:
    friend class ProjectTree;
    std::string m_text;
    int m_image = 0;
    ProjectNode* m_parent = nullptr;
    std::vector<std::unique_ptr<ProjectNode>> m_children;
    std::unique_ptr<ProjectItemData> m_data;
    std::unique_ptr<Symbol> m_symbol;
    // Roots: the project file as read, for what it holds that the tree does not show.
    std::unique_ptr<ProjectFile> m_file;
};

// What GetItemInfo reports for an item.
struct ProjectItemInfo {
    PathParts path;   // root: project file; group: group folder; below: group folder + parts
    PathParts entry;  // root: project name; otherwise the group's entry path
    PathParts parent; // root and group: the project file; below: the group folder
    int kind = 0;
    std::string Native() const { return path.Native(); }
};

// The window's view of the tree. Inserted: the node is in place at that index of its parent.
// Removing: called before the node (and its subtree) is destroyed.
class ProjectTreeListener {
public:
    virtual void OnNodeInserted(ProjectNode* node, int index) = 0;
    virtual void OnNodeRemoving(ProjectNode* node) = 0;
    virtual void OnNodeTextChanged(ProjectNode* node) = 0;

protected:
    ~ProjectTreeListener() = default;
};

// Open documents, which the tree closes or renames when their files go or move. A command that
// closes documents first has the user decide about their changes (AskToSaveDocuments), then
// does its work on disk, and closes them only once that succeeded: a failure loses nothing.
class ProjectDocumentHost {
public:
    // For each modified document CloseDocuments would close, asks whether to save it, as closing
    // its tab does. False when the user cancelled or a save failed: the command stops. A change
    // the user chose to drop stays in the document until CloseDocuments.
    virtual bool AskToSaveDocuments(int kind, const std::string& path, bool folder) = 0;
    // Closes without asking: for a folder every document of the kind below it, for a file the
    // one with that path. Kind 0 means documents of every kind.
    virtual void CloseDocuments(int kind, const std::string& path, bool folder) = 0;
    virtual void RenameDocuments(int kind, const std::string& from, const std::string& to,
                                 bool folder) = 0;

protected:
    ~ProjectDocumentHost() = default;
};

// Every outcome but kOpened and kAlreadyOpen is reported with ProjectFileProblem's text naming
// the file and what is wrong with it.
enum class OpenProjectResult {
    kOpened,
    kAlreadyOpen,  // "项目已经打开" was shown
    kNotLoaded,    // not a readable project file with a root element
    kNoName,       // no `projname`
    kMissingGroup, // `lua`, `rc` or `ui` missing: not shown, but listed
    kMissingEntry, // an entry file is missing or outside its folder: not shown, not listed
};

// Outcome of the item commands.
enum class ItemResult {
    kDone,
    kNothing, // the command does not apply to the item; nothing changed
    kRefused, // a name or path was refused (message shown)
    kFailed,  // the file system refused (message shown where the user must know)
};

class ProjectTree {
public:
    // recentListPath: the "hisproj.xml" this tree keeps its list in.
    explicit ProjectTree(std::string recentListPath);
    ~ProjectTree();
    ProjectTree(const ProjectTree&) = delete;
    ProjectTree& operator=(const ProjectTree&) = delete;

    void SetListener(ProjectTreeListener* listener) { m_listener = listener; }
    void SetDocumentHost(ProjectDocumentHost* host) { m_documents = host; }
    // Messages for the user ("项目已经打开" and the like): what went wrong with what the user
    // asked for.
    void SetMessageSink(std::function<void(const std::string&)> sink) { m_message = sink; }
    // What is wrong with the projects reopened from the list at start-up, which nobody asked
    // for just then; the output pane (PrintToLog) when no sink is set.
    void SetNoticeSink(std::function<void(const std::string&)> sink) { m_notice = sink; }

    const std::vector<std::unique_ptr<ProjectNode>>& roots() const { return m_roots; }
    const std::string& recent_list_path() const { return m_recentList; }

    // Project files. A project is known by the canonical path of its file (CanonicalPath): opened
    // again through a link, it is already open.
    OpenProjectResult OpenProject(const std::string& path, bool addToList);
    // The root of the open project whose file this is (through links too); null when none is.
    ProjectNode* FindRoot(const std::string& projectFile) const;
    bool SaveProject(const ProjectNode* item);
    // Inserts the parts of a relative path under parent (reusing items with the same text);
    // returns the last item. A plug-in file that cannot be read stays as an item without
    // functions; what is wrong with it is added to the problems of the next report.
    ProjectNode* InsertPathItems(const PathParts& relative, ProjectNode* parent, int kind);
    bool AddPluginFunctionItems(ProjectNode* item, const std::string& pluginPath);

    // Recent-projects list: reopens the listed projects, drops entries whose file is gone.
    void LoadRecentProjects();

    // Queries.
    ProjectItemInfo GetItemInfo(const ProjectNode* item) const;
    // The project file of the first open project whose folder holds the path (through links
    // too); "" when none.
    std::string FindProjectForFile(const std::string& path) const;
    static ProjectNode* RootOf(const ProjectNode* item);

    // Context menu: sets the enable map for the item; false when no menu is shown for it.
    bool PrepareContextMenu(const ProjectNode* item);
    bool IsCommandEnabled(int command) const;
    const std::map<int, int>& enable_map() const { return m_enable; }

    // Item commands. type: 0 folder, 1 script, 2 resource package, 3 layout; name is one part.
    ItemResult NewItem(ProjectNode* item, const std::string& name, int type,
                       ProjectNode** created = nullptr);
    // Copies the chosen files into target (when they lie elsewhere) and lists them. A plug-in
    // file that cannot be read is not added (the message names it).
    int AddExistingFiles(int kind, const std::string& target, ProjectNode* item,
                         const std::vector<std::string>& files);
    // The question asked before DeleteOrRemoveItem; names the path when deleting.
    std::string DeleteQuestion(const ProjectNode* item, bool erase) const;
    // Deleting a project removes its groups first and its project file last, and stops at the
    // first thing that cannot be removed: while its file stays, the project stays open and listed.
    // kNothing also when the user cancelled saving a document.
    ItemResult DeleteOrRemoveItem(ProjectNode* item, bool erase);
    ItemResult RenameItem(ProjectNode* item, const std::string& text);

    // What opening an item means.
    struct OpenAction {
        enum Kind { kNothing, kExpand, kOpenDocument, kShowFunctionHelp } what = kNothing;
        std::string path; // kOpenDocument
        int kind = 0;     // kOpenDocument
        const Symbol* symbol = nullptr;
    };
    OpenAction OpenItem(const ProjectNode* item) const;

    // Filter of the add-existing dialog for the item; "" for roots.
    std::string AddExistingFilter(const ProjectNode* item) const;

private:
    ProjectNode* AddNode(ProjectNode* parent, std::unique_ptr<ProjectNode> node, bool first);
    void RemoveNode(ProjectNode* node);
    void SetText(ProjectNode* node, const std::string& text);
    void Message(const std::string& text) const;
    // Reports the problems gathered so far, one per line, as a message (asked) or a notice.
    void ReportProblems(bool asked);
    ItemResult RemoveProject(ProjectNode* root, bool erase);
    void WriteGroupFiles(const ProjectItemData& group, const std::string& relative,
                         const ProjectNode* item, ProjectGroup* out) const;

    std::string m_recentList;
    std::vector<std::unique_ptr<ProjectNode>> m_roots;
    std::map<int, int> m_enable;
    ProjectTreeListener* m_listener = nullptr;
    ProjectDocumentHost* m_documents = nullptr;
    std::function<void(const std::string&)> m_message;
    std::function<void(const std::string&)> m_notice;
    std::vector<std::string> m_problems;
};
