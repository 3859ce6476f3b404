#include "project/core/project_tree.h"

#include "base/gbk.h"
#include "project/core/plugin_file.h"
#include "project/core/project_create.h"
#include "project/core/recent_projects.h"
#include "tests/support/test_support.h"
#include "tests/support/undeletable_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::UndeletableFolder;
using testing_support::WriteFileBytes;

namespace {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";

// The tree as text: one line per item, indented by depth, "name[image]".
void Dump(const ProjectNode* node, int depth, std::string* out) {
    *out +=
        std::string(depth * 2, ' ') + node->text() + "[" + std::to_string(node->image()) + "]\n";
    for (const auto& c : node->children())
        Dump(c.get(), depth + 1, out);
}

std::string Dump(const ProjectNode* node) {
    std::string out;
    Dump(node, 0, &out);
    return out;
}

std::string PluginBytes(const std::vector<std::string>& functions) {
    std::string xml = "<symbol><category name=\"插件方法\" type=\"plugin\">";
    for (const std::string& f : functions)
        xml += "<element name=\"" + f + "\" data=\"\"><tip>tip " + f + "</tip><demo/></element>";
    xml += "</category></symbol>";
    return FormatPluginFile(Utf8ToGbk(xml), "code");
}

struct Recorder : ProjectTreeListener, ProjectDocumentHost {
    void OnNodeInserted(ProjectNode* node, int index) override {
        events.push_back("+" + node->text() + "@" + std::to_string(index));
    }
    void OnNodeRemoving(ProjectNode* node) override { events.push_back("-" + node->text()); }
    void OnNodeTextChanged(ProjectNode* node) override { events.push_back("=" + node->text()); }
    bool AskToSaveDocuments(int kind, const std::string& path, bool folder) override {
        docs.push_back("ask " + std::to_string(kind) + " " + path + (folder ? "/" : ""));
        return saveAnswer;
    }
    void CloseDocuments(int kind, const std::string& path, bool folder) override {
        docs.push_back("close " + std::to_string(kind) + " " + path + (folder ? "/" : ""));
    }
    void RenameDocuments(int kind, const std::string& from, const std::string& to,
                         bool folder) override {
        docs.push_back("rename " + std::to_string(kind) + " " + from + " " + to +
                       (folder ? "/" : ""));
    }
    std::vector<std::string> events, docs;
    bool saveAnswer = true; // false: the user cancels
};

class ProjectTreeTest : public ::testing::Test {
protected:
    ProjectTreeTest() : m_tree((m_dir / "hisproj.xml").string()) {
        m_tree.SetMessageSink([this](const std::string& m) { m_messages.push_back(m); });
        m_tree.SetNoticeSink([this](const std::string& m) { m_notices.push_back(m); });
        m_tree.SetListener(&m_recorder);
        m_tree.SetDocumentHost(&m_recorder);
    }

    // A project written by hand: the folder with its entry files and the given project file.
    std::string HandMade(const std::string& name, const std::string& body) {
        fs::path folder = m_dir / name;
        WriteFileBytes(folder / "脚本" / (name + ".lua"), "");
        WriteFileBytes(folder / "资源" / (name + ".rc"), "");
        WriteFileBytes(folder / "界面" / (name + ".ui"), "");
        std::string file = (folder / (name + ".kdproj")).string();
        WriteFileBytes(file, std::string(kDecl) + body);
        return file;
    }
    std::string Standard(const std::string& name, const std::string& groups = "") {
        return HandMade(name, "<kdproj projname=\"" + name + "\"><lua entry=\"" + name +
                                  ".lua\"/><rc entry=\"" + name + ".rc\"/><ui entry=\"" + name +
                                  ".ui\"/>" + groups + "</kdproj>");
    }
    // Standard("a") listing the script "one.lua" (holding "1") besides its entry.
    std::string StandardWithOneScript() {
        std::string file = Standard("a");
        WriteFileBytes(m_dir / "a/脚本/one.lua", "1");
        ProjectFile p = Reread(file);
        p.Group(kScriptGroup)->files = {"one.lua"};
        EXPECT_TRUE(WriteProjectFile(file, p));
        return file;
    }
    ProjectNode* Group(int kind, int root = 0) {
        return m_tree.roots()[root]->children()[kind - 1].get();
    }
    ProjectNode* Find(ProjectNode* from, const std::string& slashPath) {
        size_t start = 0;
        while (from && start <= slashPath.size()) {
            size_t end = slashPath.find('/', start);
            if (end == std::string::npos)
                end = slashPath.size();
            from = from->FindChild(slashPath.substr(start, end - start));
            start = end + 1;
        }
        return from;
    }
    ProjectFile Reread(const std::string& file) {
        ProjectFile p;
        EXPECT_TRUE(ReadProjectFile(file, &p));
        return p;
    }

    TempDir m_dir;
    ProjectTree m_tree;
    Recorder m_recorder;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_notices;
};

} // namespace

TEST_F(ProjectTreeTest, NewProjectOpensWithItsGroupsAndGainsThePluginGroup) {
    std::string file;
    ASSERT_TRUE(CreateProject(m_dir.str(), "demo", &file));
    ASSERT_EQ(m_tree.OpenProject(file, true), OpenProjectResult::kOpened);
    ASSERT_EQ(m_tree.roots().size(), 1u);
    EXPECT_EQ(Dump(m_tree.roots()[0].get()), "demo[0]\n"
                                             "  脚本[0]\n"
                                             "    demo.lua[1]\n"
                                             "  资源[0]\n"
                                             "    demo.rc[2]\n"
                                             "  界面[0]\n"
                                             "    demo.ui[2]\n"
                                             "  插件[0]\n"
                                             "    armeabi-v7a[0]\n"
                                             "    x86[0]\n");
    EXPECT_TRUE(fs::is_directory(m_dir / "demo/插件/x86"));
    EXPECT_TRUE(fs::is_directory(m_dir / "demo/插件/armeabi-v7a"));
    EXPECT_EQ(ReadFileBytes(file), std::string(kDecl) + "<kdproj projname=\"demo\">\n"
                                                        "    <lua entry=\"demo.lua\"/>\n"
                                                        "    <ui entry=\"demo.ui\"/>\n"
                                                        "    <rc entry=\"demo.rc\"/>\n"
                                                        "    <luae>\n"
                                                        "        <file name=\"x86\"/>\n"
                                                        "        <file name=\"armeabi-v7a\"/>\n"
                                                        "    </luae>\n"
                                                        "</kdproj>\n");
    EXPECT_EQ(ReadRecentProjects(m_tree.recent_list_path()), std::vector<std::string>{file});

    // Any change rewrites the file from the tree: groups in their fixed order.
    ASSERT_TRUE(m_tree.SaveProject(Group(kUiGroup)));
    EXPECT_EQ(ReadFileBytes(file), std::string(kDecl) + "<kdproj projname=\"demo\">\n"
                                                        "    <lua entry=\"demo.lua\"/>\n"
                                                        "    <rc entry=\"demo.rc\"/>\n"
                                                        "    <ui entry=\"demo.ui\"/>\n"
                                                        "    <luae entry=\"\">\n"
                                                        "        <file name=\"armeabi-v7a\"/>\n"
                                                        "        <file name=\"x86\"/>\n"
                                                        "    </luae>\n"
                                                        "</kdproj>\n");
}

TEST_F(ProjectTreeTest, OpeningTwiceShowsOneRoot) {
    std::string file = Standard("a");
    ASSERT_EQ(m_tree.OpenProject(file, false), OpenProjectResult::kOpened);
    EXPECT_EQ(m_tree.OpenProject(m_dir.str() + "/a/./a.kdproj", true),
              OpenProjectResult::kAlreadyOpen);
    EXPECT_EQ(m_messages, std::vector<std::string>{"项目已经打开"});
    EXPECT_EQ(m_tree.roots().size(), 1u);
    EXPECT_TRUE(ReadRecentProjects(m_tree.recent_list_path()).empty());
}

// Each refusal says what is wrong with which file: in a box when the user opened the project, in
// the output pane when the list reopened it at start-up.
TEST_F(ProjectTreeTest, BrokenProjectFilesAreNotShownAndSayWhy) {
    struct Case {
        const char* what;
        std::string body;
        OpenProjectResult result;
        bool listed;
        std::string reason; // after "无法打开项目文件:<file>("
    };
    std::string attributes, nested;
    for (int i = 0; i < 300; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    for (int i = 0; i < 70; ++i)
        nested = "<n>" + nested + "</n>";
    const std::string groups = "<lua entry=\"p.lua\"/><rc entry=\"p.rc\"/><ui entry=\"p.ui\"/>";
    const std::string utf16 = std::string("\xFF\xFE<\0k\0>\0", 8);
    const Case cases[] = {
        {"not XML", "<kdproj", OpenProjectResult::kNotLoaded, false, "不是有效的XML(第2行有误)"},
        {"garbage", "\x01\x02garbage", OpenProjectResult::kNotLoaded, false,
         "不是有效的XML(第2行有误)"},
        {"cut short", "<kdproj projname=\"p\"><lua entry=\"p.l", OpenProjectResult::kNotLoaded,
         false, "不是有效的XML(第2行有误)"},
        {"UTF-16", utf16, OpenProjectResult::kNotLoaded, false, "是UTF-16编码,请存为GBK或UTF-8"},
        {"no root", "<!-- x -->", OpenProjectResult::kNotLoaded, false, "没有根元素"},
        {"too many attributes", "<kdproj projname=\"p\"" + attributes + ">" + groups + "</kdproj>",
         OpenProjectResult::kNotLoaded, false, "元素的属性超过256个"},
        {"too deep", "<kdproj projname=\"p\">" + groups + nested + "</kdproj>",
         OpenProjectResult::kNotLoaded, false, "元素嵌套超过64层"},
        {"no name",
         "<kdproj><lua entry=\"p.lua\"/><rc entry=\"p.rc\"/><ui entry=\"p.ui\"/></kdproj>",
         OpenProjectResult::kNoName, false, "根元素缺少projname属性"},
        {"missing group",
         "<kdproj projname=\"p\"><lua entry=\"p.lua\"/><rc entry=\"p.rc\"/></kdproj>",
         OpenProjectResult::kMissingGroup, true, "缺少界面分组(ui)"},
        {"no groups", "<kdproj projname=\"p\"/>", OpenProjectResult::kMissingGroup, true,
         "缺少脚本分组(lua)、资源分组(rc)、界面分组(ui)"},
        {"missing entry file",
         "<kdproj projname=\"p\"><lua entry=\"q.lua\"/><rc entry=\"p.rc\"/><ui "
         "entry=\"p.ui\"/></kdproj>",
         OpenProjectResult::kMissingEntry, false, "入口文件不存在:<folder>/脚本/q.lua"},
        {"entry without attribute",
         "<kdproj projname=\"p\"><lua/><rc entry=\"p.rc\"/><ui entry=\"p.ui\"/></kdproj>",
         OpenProjectResult::kMissingEntry, false, "<lua>分组没有入口文件"},
        {"entry naming a folder",
         "<kdproj projname=\"p\"><lua entry=\"sub\"/><rc entry=\"p.rc\"/><ui "
         "entry=\"p.ui\"/></kdproj>",
         OpenProjectResult::kMissingEntry, false, "入口文件是文件夹:<folder>/脚本/sub"},
        {"entry outside the project",
         "<kdproj projname=\"p\"><lua entry=\"..\\..\\p.lua\"/><rc entry=\"p.rc\"/><ui "
         "entry=\"p.ui\"/></kdproj>",
         OpenProjectResult::kMissingEntry, false, "入口文件不在项目文件夹内:脚本/..\\..\\p.lua"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = "p" + std::to_string(n++);
        std::string file = HandMade(name, c.body);
        if (c.body == utf16)
            WriteFileBytes(file, utf16);
        fs::create_directories(m_dir / name / "脚本/sub");
        fs::rename(file, m_dir / name / "p.kdproj");
        file = (m_dir / name / "p.kdproj").string();
        // The entry files the cases name.
        WriteFileBytes(m_dir / name / "脚本/p.lua", "");
        WriteFileBytes(m_dir / name / "资源/p.rc", "");
        WriteFileBytes(m_dir / name / "界面/p.ui", "");
        fs::remove(m_dir / "hisproj.xml");
        std::string reason = c.reason;
        if (size_t at = reason.find("<folder>"); at != std::string::npos)
            reason.replace(at, 8, (m_dir / name).string());
        const std::string message = "无法打开项目文件:" + file + "(" + reason + ")";
        m_messages.clear();
        EXPECT_EQ(m_tree.OpenProject(file, true), c.result);
        EXPECT_TRUE(m_tree.roots().empty());
        EXPECT_EQ(ReadRecentProjects(m_tree.recent_list_path()).size(), c.listed ? 1u : 0u);
        EXPECT_EQ(m_messages, std::vector<std::string>{message});
        // Reopened at start-up: the same words, in the output pane.
        m_notices.clear();
        EXPECT_EQ(m_tree.OpenProject(file, false), c.result);
        EXPECT_EQ(m_notices, std::vector<std::string>{message});
        EXPECT_EQ(m_messages.size(), 1u);
    }
}

TEST_F(ProjectTreeTest, ListedFilesBecomeItemsAndVanishedOnesDrop) {
    std::string file = Standard("a", "<luae entry=\"\"><file name=\"x86\"/></luae>");
    fs::path lua = m_dir / "a/脚本";
    WriteFileBytes(lua / "a/b/c.lua", "");
    WriteFileBytes(lua / "a/d.lua", "");
    fs::create_directories(lua / "empty");
    fs::create_directories(m_dir / "a/插件/x86");
    ProjectFile p = Reread(file);
    p.Group(kScriptGroup)->files = {"a/b/c.lua", "a/d.lua", "gone.lua", "empty", "a.lua"};
    ASSERT_TRUE(WriteProjectFile(file, p));

    ASSERT_EQ(m_tree.OpenProject(file, false), OpenProjectResult::kOpened);
    EXPECT_EQ(Dump(Group(kScriptGroup)), "脚本[0]\n"
                                         "  empty[0]\n"
                                         "  a[0]\n"
                                         "    b[0]\n"
                                         "      c.lua[1]\n"
                                         "    d.lua[1]\n"
                                         "  a.lua[1]\n");
    ASSERT_TRUE(m_tree.SaveProject(m_tree.roots()[0].get()));
    // The entry is not repeated, the missing file is gone, the empty folder stays.
    EXPECT_EQ(Reread(file).Group(kScriptGroup)->files,
              (std::vector<std::string>{"empty", "a/b/c.lua", "a/d.lua"}));
}

// What the tree does not show (other attributes and elements, comments, names outside the
// project, unreadable plug-ins) is written back at every save.
TEST_F(ProjectTreeTest, WhatTheAuthorWroteSurvivesASave) {
    std::string file = HandMade("a", "<!-- by hand -->\n"
                                     "<kdproj projname=\"a\" author=\"me\">"
                                     "<lua entry=\"a.lua\" note=\"n\"><!-- scripts -->"
                                     "<file name=\"b.lua\"/><file name=\"..\\..\\key.lua\"/>"
                                     "<file/></lua><rc entry=\"a.rc\"/><ui entry=\"a.ui\"/>"
                                     "<luae entry=\"\"><file name=\"bad.luae\"/></luae>"
                                     "<lua entry=\"second.lua\"/><extra>text &amp; more</extra>"
                                     "</kdproj>\n<!-- after -->\n");
    WriteFileBytes(m_dir / "a/脚本/b.lua", "");
    WriteFileBytes(m_dir / "a/插件/bad.luae", "junk");
    ASSERT_EQ(m_tree.OpenProject(file, true), OpenProjectResult::kOpened);
    EXPECT_EQ(m_messages,
              std::vector<std::string>{"项目文件" + file +
                                       "中的条目不在项目文件夹内,未显示:脚本/..\\..\\key.lua\n"
                                       "插件文件无法读取,不是有效的插件:" +
                                       m_dir.str() + "/a/插件/bad.luae"});
    ASSERT_EQ(m_tree.NewItem(Group(kScriptGroup), "c.lua", 1), ItemResult::kDone);
    EXPECT_EQ(ReadFileBytes(file), std::string(kDecl) + "<!-- by hand -->\n"
                                                        "<kdproj projname=\"a\" author=\"me\">\n"
                                                        "    <lua entry=\"a.lua\" note=\"n\">\n"
                                                        "        <!-- scripts -->\n"
                                                        "        <file name=\"b.lua\"/>\n"
                                                        "        <file name=\"c.lua\"/>\n"
                                                        "        <file name=\"..\\..\\key.lua\"/>\n"
                                                        "        <file/>\n"
                                                        "    </lua>\n"
                                                        "    <rc entry=\"a.rc\"/>\n"
                                                        "    <ui entry=\"a.ui\"/>\n"
                                                        "    <luae entry=\"\">\n"
                                                        "        <file name=\"bad.luae\"/>\n"
                                                        "    </luae>\n"
                                                        "    <lua entry=\"second.lua\"/>\n"
                                                        "    <extra>text &amp; more</extra>\n"
                                                        "</kdproj>\n\n"
                                                        "<!-- after -->\n");
}

TEST_F(ProjectTreeTest, PluginFilesShowTheirFunctions) {
    std::string file = Standard("a", "<luae entry=\"\"><file name=\"ocr.luae\"/>"
                                     "<file name=\"bad.luae\"/><file name=\"x86/lib.so\"/></luae>");
    WriteFileBytes(m_dir / "a/插件/ocr.luae", PluginBytes({"zeta", "alpha"}));
    WriteFileBytes(m_dir / "a/插件/bad.luae", "not a plug-in");
    WriteFileBytes(m_dir / "a/插件/x86/lib.so", "elf");
    ASSERT_EQ(m_tree.OpenProject(file, false), OpenProjectResult::kOpened);
    // A plug-in that cannot be read stays, without functions, and the notice names it.
    EXPECT_EQ(Dump(Group(kPluginGroup)), "插件[0]\n"
                                         "  x86[0]\n"
                                         "    lib.so[3]\n"
                                         "  ocr.luae[3]\n"
                                         "    alpha[4]\n"
                                         "    zeta[4]\n"
                                         "  bad.luae[3]\n");
    EXPECT_EQ(m_notices, std::vector<std::string>{"插件文件无法读取,不是有效的插件:" + m_dir.str() +
                                                  "/a/插件/bad.luae"});
    const ProjectNode* alpha = Find(Group(kPluginGroup), "ocr.luae/alpha");
    ASSERT_TRUE(alpha && alpha->symbol());
    EXPECT_EQ(alpha->symbol()->tip, "tip alpha");
    // Function items are never written back; the unreadable plug-in is.
    ASSERT_TRUE(m_tree.SaveProject(alpha));
    EXPECT_EQ(Reread(file).Group(kPluginGroup)->files,
              (std::vector<std::string>{"x86/lib.so", "ocr.luae", "bad.luae"}));

    ProjectTree::OpenAction action = m_tree.OpenItem(alpha);
    EXPECT_EQ(action.what, ProjectTree::OpenAction::kShowFunctionHelp);
    EXPECT_EQ(action.symbol, alpha->symbol());
    EXPECT_EQ(m_tree.OpenItem(Find(Group(kPluginGroup), "x86/lib.so")).what,
              ProjectTree::OpenAction::kNothing);
}

TEST_F(ProjectTreeTest, ItemInformationAndProjectLookup) {
    std::string a = Standard("a"), ab = Standard("ab");
    ASSERT_EQ(m_tree.OpenProject(a, false), OpenProjectResult::kOpened);
    ASSERT_EQ(m_tree.OpenProject(ab, false), OpenProjectResult::kOpened);
    std::string folder = m_dir.str() + "/a";

    ProjectItemInfo root = m_tree.GetItemInfo(m_tree.roots()[0].get());
    EXPECT_EQ(root.path.Native(), a);
    EXPECT_EQ(root.entry.Text(), "a");
    EXPECT_EQ(root.parent.Native(), a);
    EXPECT_EQ(root.kind, 0);

    ProjectItemInfo group = m_tree.GetItemInfo(Group(kScriptGroup));
    EXPECT_EQ(group.path.Native(), folder + "/脚本");
    EXPECT_EQ(group.entry.Native(), folder + "/脚本/a.lua");
    EXPECT_EQ(group.parent.Native(), a);
    EXPECT_EQ(group.kind, kScriptGroup);

    ProjectItemInfo item = m_tree.GetItemInfo(Group(kScriptGroup)->children()[0].get());
    EXPECT_EQ(item.path.Native(), folder + "/脚本/a.lua");
    EXPECT_EQ(item.parent.Native(), folder + "/脚本");

    EXPECT_EQ(m_tree.FindProjectForFile(folder + "/脚本/x.lua"), a);
    EXPECT_EQ(m_tree.FindProjectForFile(m_dir.str() + "/ab/界面/ab.ui"), ab);
    EXPECT_EQ(m_tree.FindProjectForFile(m_dir.str() + "/abc/x.lua"), "");
    EXPECT_EQ(m_tree.FindProjectForFile("/elsewhere/x.lua"), "");
}

TEST_F(ProjectTreeTest, ContextMenuEnableRules) {
    std::string file = Standard("a", "<luae entry=\"\"><file name=\"x86\"/><file name=\"p.luae\"/>"
                                     "<file name=\"x86/lib.so\"/><file name=\"x86/other.txt\"/>"
                                     "</luae>");
    WriteFileBytes(m_dir / "a/脚本/util.lua", "");
    WriteFileBytes(m_dir / "a/资源/more.rc", "");
    WriteFileBytes(m_dir / "a/插件/p.luae", PluginBytes({"f"}));
    WriteFileBytes(m_dir / "a/插件/x86/lib.so", "");
    WriteFileBytes(m_dir / "a/插件/x86/other.txt", "");
    fs::create_directories(m_dir / "a/脚本/lib");
    ProjectFile p = Reread(file);
    p.Group(kScriptGroup)->files = {"util.lua", "lib"};
    p.Group(kResourceGroup)->files = {"more.rc"};
    ASSERT_TRUE(WriteProjectFile(file, p));
    ASSERT_EQ(m_tree.OpenProject(file, false), OpenProjectResult::kOpened);
    ProjectNode* root = m_tree.roots()[0].get();

    // gen plug-in, containing folder, new, existing, delete, remove, rename
    struct Row {
        const char* item;
        bool menu;
        std::vector<int> values;
    };
    const Row rows[] = {
        {"", true, {0, 0, 0, 0, 1, 1, 0}},
        {"脚本", true, {0, 0, 1, 1, 0, 0, 0}},
        {"资源", true, {0, 0, 1, 1, 0, 0, 0}},
        {"脚本/lib", true, {0, 0, 1, 1, 1, 1, 1}},
        {"脚本/util.lua", true, {1, 1, 0, 0, 1, 1, 1}},
        {"资源/more.rc", true, {0, 1, 0, 0, 1, 1, 1}},
        {"脚本/a.lua", true, {1, 1, 0, 0, 0, 0, 1}},
        {"界面/a.ui", true, {0, 1, 0, 0, 0, 0, 1}},
        {"插件", true, {0, 0, 0, 1, 0, 0, 0}},
        {"插件/x86", true, {0, 0, 0, 1, 0, 0, 0}},
        {"插件/p.luae", true, {0, 0, 0, 0, 1, 1, 1}},
        {"插件/x86/lib.so", true, {0, 0, 0, 0, 1, 1, 1}},
        {"插件/x86/other.txt", false, {}},
        {"插件/p.luae/f", false, {}},
    };
    const int ids[] = {kCmdGeneratePlugin,  kCmdOpenContainingFolder, kCmdNewItem,
                       kCmdAddExistingItem, kCmdDeleteItem,           kCmdRemoveItem,
                       kCmdRenameItem};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        ProjectNode* node = *r.item ? Find(root, r.item) : root;
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(m_tree.PrepareContextMenu(node), r.menu);
        if (!r.menu)
            continue;
        for (size_t i = 0; i < r.values.size(); ++i)
            EXPECT_EQ(m_tree.IsCommandEnabled(ids[i]), r.values[i] != 0) << ids[i];
        EXPECT_TRUE(m_tree.IsCommandEnabled(kCmdOpenItem));
    }
    // A listed plug-in that vanished from disk: every command off.
    fs::remove(m_dir / "a/插件/p.luae");
    ASSERT_TRUE(m_tree.PrepareContextMenu(Find(root, "插件/p.luae")));
    for (int id : ids)
        EXPECT_FALSE(m_tree.IsCommandEnabled(id));
    // A folder holding the entry keeps delete and remove off.
    fs::create_directories(m_dir / "a/脚本/main");
    fs::rename(m_dir / "a/脚本/a.lua", m_dir / "a/脚本/main/a.lua");
    ProjectFile moved = Reread(file);
    moved.Group(kScriptGroup)->entry = "main/a.lua";
    WriteProjectFile(file, moved);
    ASSERT_EQ(m_tree.DeleteOrRemoveItem(root, false), ItemResult::kDone);
    ASSERT_EQ(m_tree.OpenProject(file, false), OpenProjectResult::kOpened);
    ASSERT_TRUE(m_tree.PrepareContextMenu(Find(m_tree.roots()[0].get(), "脚本/main")));
    EXPECT_FALSE(m_tree.IsCommandEnabled(kCmdDeleteItem));
    EXPECT_FALSE(m_tree.IsCommandEnabled(kCmdRemoveItem));
    EXPECT_TRUE(m_tree.IsCommandEnabled(kCmdRenameItem));
}

TEST_F(ProjectTreeTest, NewItemsAreCreatedListedAndSaved) {
    std::string file = Standard("a");
    ASSERT_EQ(m_tree.OpenProject(file, false), OpenProjectResult::kOpened);
    ProjectNode* scripts = Group(kScriptGroup);
    ProjectNode* made = nullptr;

    ASSERT_EQ(m_tree.NewItem(scripts, "lib", 0, &made), ItemResult::kDone);
    EXPECT_TRUE(fs::is_directory(m_dir / "a/脚本/lib"));
    ASSERT_EQ(m_tree.NewItem(made, "util.lua", 1), ItemResult::kDone);
    EXPECT_TRUE(fs::is_regular_file(m_dir / "a/脚本/lib/util.lua"));
    WriteFileBytes(m_dir / "a/脚本/old.lua", "keep");
    ASSERT_EQ(m_tree.NewItem(scripts, "old.lua", 1), ItemResult::kDone);
    EXPECT_EQ(ReadFileBytes(m_dir / "a/脚本/old.lua"), "keep");
    EXPECT_EQ(m_messages, std::vector<std::string>{"文件存在直接使用已存在的文件"});
    EXPECT_EQ(Dump(scripts), "脚本[0]\n"
                             "  lib[0]\n"
                             "    util.lua[1]\n"
                             "  a.lua[1]\n"
                             "  old.lua[1]\n");
    EXPECT_EQ(Reread(file).Group(kScriptGroup)->files,
              (std::vector<std::string>{"lib/util.lua", "old.lua"}));

    // Existing folder reused with a notice; a folder never becomes a file.
    ASSERT_EQ(m_tree.NewItem(scripts, "lib", 0), ItemResult::kNothing);
    EXPECT_EQ(m_messages.back(), "文件夹存在直接使用已存在的文件夹");
    EXPECT_EQ(m_tree.NewItem(scripts, "lib", 1), ItemResult::kFailed);
    EXPECT_EQ(m_tree.NewItem(scripts, "old.lua", 0), ItemResult::kFailed);
    for (const char* bad : {"", ".", "..", "a/b", "..\\x"})
        EXPECT_EQ(m_tree.NewItem(scripts, bad, 1), ItemResult::kRefused) << bad;
    // Only folders take new items.
    EXPECT_EQ(m_tree.NewItem(Find(scripts, "old.lua"), "x.lua", 1), ItemResult::kNothing);
    EXPECT_EQ(m_tree.NewItem(m_tree.roots()[0].get(), "x.lua", 1), ItemResult::kNothing);
}

TEST_F(ProjectTreeTest, AddingExistingFilesCopiesAndSkips) {
    std::string file = Standard("a");
    ASSERT_EQ(m_tree.OpenProject(file, false), OpenProjectResult::kOpened);
    WriteFileBytes(m_dir / "outside/one.lua", "1");
    WriteFileBytes(m_dir / "outside/a.lua", "would clash");
    WriteFileBytes(m_dir / "a/脚本/here.lua", "h");
    fs::create_directories(m_dir / "outside/dir.lua");
    std::string scripts = m_dir.str() + "/a/脚本";
    int added = m_tree.AddExistingFiles(
        kScriptGroup, scripts, Group(kScriptGroup),
        {m_dir.str() + "/outside/one.lua", m_dir.str() + "/outside/a.lua", scripts + "/here.lua",
         m_dir.str() + "/outside/missing.lua", m_dir.str() + "/outside/dir.lua"});
    EXPECT_EQ(added, 2);
    EXPECT_EQ(ReadFileBytes(m_dir / "a/脚本/one.lua"), "1");
    EXPECT_EQ(ReadFileBytes(m_dir / "a/脚本/a.lua"), ""); // the entry was not overwritten
    EXPECT_EQ(Reread(file).Group(kScriptGroup)->files,
              (std::vector<std::string>{"one.lua", "here.lua"}));

    WriteFileBytes(m_dir / "outside/ocr.luae", PluginBytes({"f1"}));
    WriteFileBytes(m_dir / "outside/bad.luae", "junk");
    std::string plugins = m_dir.str() + "/a/插件";
    EXPECT_EQ(m_tree.AddExistingFiles(
                  kPluginGroup, plugins, Group(kPluginGroup),
                  {m_dir.str() + "/outside/ocr.luae", m_dir.str() + "/outside/bad.luae"}),
              1);
    EXPECT_NE(Find(Group(kPluginGroup), "ocr.luae/f1"), nullptr);
    EXPECT_EQ(Find(Group(kPluginGroup), "bad.luae"), nullptr);
    EXPECT_EQ(m_messages, std::vector<std::string>{"插件文件无法读取,不是有效的插件:" +
                                                   m_dir.str() + "/outside/bad.luae"});
    EXPECT_FALSE(fs::exists(m_dir / "a/插件/bad.luae"));
    EXPECT_EQ(m_tree.AddExistingFilter(Group(kPluginGroup)), "插件文件 (*.luae)|*.luae||");
    EXPECT_EQ(m_tree.AddExistingFilter(Find(Group(kPluginGroup), "x86")),
              "C/C++动态库 (*.so)|*.so||");
}

TEST_F(ProjectTreeTest, DeletingItemsRemovesOnlyThemAndFollowsNoLink) {
    std::string file = Standard("a");
    WriteFileBytes(m_dir / "a/脚本/lib/util.lua", "u");
    WriteFileBytes(m_dir / "precious/data.txt", "keep");
    fs::create_directory_symlink(m_dir / "precious", m_dir / "a/脚本/lib/link");
    WriteFileBytes(m_dir / "a/脚本/one.lua", "1");
    ProjectFile p = Reread(file);
    p.Group(kScriptGroup)->files = {"lib/util.lua", "lib/link", "one.lua"};
    ASSERT_TRUE(WriteProjectFile(file, p));
    ASSERT_EQ(m_tree.OpenProject(file, false), OpenProjectResult::kOpened);
    ProjectNode* scripts = Group(kScriptGroup);

    EXPECT_EQ(m_tree.DeleteQuestion(Find(scripts, "one.lua"), true),
              "确认删除吗\n" + m_dir.str() + "/a/脚本/one.lua");
    EXPECT_EQ(m_tree.DeleteQuestion(Find(scripts, "one.lua"), false), "确认移除吗");

    ASSERT_EQ(m_tree.DeleteOrRemoveItem(Find(scripts, "one.lua"), false), ItemResult::kDone);
    EXPECT_TRUE(fs::exists(m_dir / "a/脚本/one.lua"));
    ASSERT_EQ(m_tree.DeleteOrRemoveItem(Find(scripts, "lib"), true), ItemResult::kDone);
    EXPECT_FALSE(fs::exists(m_dir / "a/脚本/lib"));
    EXPECT_EQ(ReadFileBytes(m_dir / "precious/data.txt"), "keep");
    EXPECT_TRUE(Reread(file).Group(kScriptGroup)->files.empty());
    EXPECT_EQ(m_recorder.docs,
              (std::vector<std::string>{"ask 1 " + m_dir.str() + "/a/脚本/one.lua",
                                        "close 1 " + m_dir.str() + "/a/脚本/one.lua",
                                        "ask 1 " + m_dir.str() + "/a/脚本/lib/",
                                        "close 1 " + m_dir.str() + "/a/脚本/lib/"}));

    // The entry file and the groups stay.
    EXPECT_EQ(m_tree.DeleteOrRemoveItem(Find(scripts, "a.lua"), true), ItemResult::kNothing);
    EXPECT_EQ(m_tree.DeleteOrRemoveItem(scripts, true), ItemResult::kNothing);
    EXPECT_TRUE(fs::exists(m_dir / "a/脚本/a.lua"));
}

TEST_F(ProjectTreeTest, DeletingAProjectTakesOnlyWhatIsItsOwn) {
    std::string file;
    ASSERT_TRUE(CreateProject(m_dir.str(), "demo", &file));
    ASSERT_EQ(m_tree.OpenProject(file, true), OpenProjectResult::kOpened);
    WriteFileBytes(m_dir / "outside/keep.txt", "keep");
    fs::create_symlink(m_dir / "outside/keep.txt", m_dir / "demo/脚本/link.txt");
    ProjectNode* root = m_tree.roots()[0].get();
    EXPECT_EQ(m_tree.DeleteQuestion(root, true), "确认删除吗\n" + m_dir.str() + "/demo");

    // Something of the user's beside the project: the folder stays with it.
    WriteFileBytes(m_dir / "demo/notes.txt", "mine");
    ASSERT_EQ(m_tree.DeleteOrRemoveItem(root, true), ItemResult::kDone);
    EXPECT_TRUE(m_tree.roots().empty());
    EXPECT_FALSE(fs::exists(file));
    for (const char* g : {"脚本", "资源", "界面", "插件"})
        EXPECT_FALSE(fs::exists(m_dir / "demo" / g)) << g;
    EXPECT_EQ(ReadFileBytes(m_dir / "demo/notes.txt"), "mine");
    EXPECT_EQ(ReadFileBytes(m_dir / "outside/keep.txt"), "keep");
    EXPECT_TRUE(ReadRecentProjects(m_tree.recent_list_path()).empty());
    EXPECT_EQ(m_recorder.docs, (std::vector<std::string>{"ask 0 " + m_dir.str() + "/demo/",
                                                         "close 0 " + m_dir.str() + "/demo/"}));

    // Nothing else left: the folder goes too.
    ASSERT_TRUE(CreateProject(m_dir.str(), "two", &file));
    ASSERT_EQ(m_tree.OpenProject(file, true), OpenProjectResult::kOpened);
    ASSERT_EQ(m_tree.DeleteOrRemoveItem(m_tree.roots()[0].get(), true), ItemResult::kDone);
    EXPECT_FALSE(fs::exists(m_dir / "two"));
}

TEST_F(ProjectTreeTest, RemovingAProjectLeavesTheDisk) {
    std::string file = Standard("a");
    ASSERT_EQ(m_tree.OpenProject(file, true), OpenProjectResult::kOpened);
    std::string before = ReadFileBytes(file);
    ASSERT_EQ(m_tree.DeleteOrRemoveItem(m_tree.roots()[0].get(), false), ItemResult::kDone);
    EXPECT_TRUE(m_tree.roots().empty());
    EXPECT_EQ(ReadFileBytes(file), before);
    EXPECT_TRUE(ReadRecentProjects(m_tree.recent_list_path()).empty());
}

TEST_F(ProjectTreeTest, RenameMovesFilesAndKeepsTheEntry) {
    std::string file = StandardWithOneScript();
    ASSERT_EQ(m_tree.OpenProject(file, false), OpenProjectResult::kOpened);
    ProjectNode* scripts = Group(kScriptGroup);
    std::string base = m_dir.str() + "/a/脚本/";

    // Its own name exists already.
    EXPECT_EQ(m_tree.RenameItem(Find(scripts, "one.lua"), "one.lua"), ItemResult::kRefused);
    EXPECT_EQ(m_messages.back(), "不能重命名为one.lua,已有同名文件");
    for (const char* bad : {"", ".", "..", "x/y.lua", "..\\up.lua"}) {
        EXPECT_EQ(m_tree.RenameItem(Find(scripts, "one.lua"), bad), ItemResult::kRefused) << bad;
        EXPECT_TRUE(fs::exists(m_dir / "a/脚本/one.lua"));
    }

    ASSERT_EQ(m_tree.RenameItem(Find(scripts, "one.lua"), "two.lua"), ItemResult::kDone);
    EXPECT_EQ(ReadFileBytes(m_dir / "a/脚本/two.lua"), "1");
    EXPECT_EQ(m_recorder.docs.back(), "rename 1 " + base + "one.lua " + base + "two.lua");

    // The entry file: the group's entry follows.
    ASSERT_EQ(m_tree.RenameItem(Find(scripts, "a.lua"), "main.lua"), ItemResult::kDone);
    ProjectFile after = Reread(file);
    EXPECT_EQ(after.Group(kScriptGroup)->entry, "main.lua");
    EXPECT_EQ(after.Group(kScriptGroup)->files, std::vector<std::string>{"two.lua"});

    // Roots, groups and plug-in items keep their names.
    EXPECT_EQ(m_tree.RenameItem(scripts, "x"), ItemResult::kNothing);
    EXPECT_EQ(m_tree.RenameItem(m_tree.roots()[0].get(), "x"), ItemResult::kNothing);
    EXPECT_EQ(m_tree.RenameItem(Find(Group(kPluginGroup), "x86"), "x"), ItemResult::kNothing);
    EXPECT_TRUE(fs::is_directory(m_dir / "a/插件/x86"));
}

TEST_F(ProjectTreeTest, RenamingTheFolderOfTheEntryKeepsTheProjectOpenable) {
    std::string file = HandMade("a", "<kdproj projname=\"a\"><lua entry=\"src\\a.lua\"/>"
                                     "<rc entry=\"a.rc\"/><ui entry=\"a.ui\"/></kdproj>");
    WriteFileBytes(m_dir / "a/脚本/src/a.lua", "");
    ASSERT_EQ(m_tree.OpenProject(file, false), OpenProjectResult::kOpened);
    ASSERT_EQ(m_tree.RenameItem(Find(Group(kScriptGroup), "src"), "code"), ItemResult::kDone);
    EXPECT_EQ(Reread(file).Group(kScriptGroup)->entry, "code/a.lua");
    ASSERT_EQ(m_tree.DeleteOrRemoveItem(m_tree.roots()[0].get(), false), ItemResult::kDone);
    EXPECT_EQ(m_tree.OpenProject(file, false), OpenProjectResult::kOpened);
}

TEST_F(ProjectTreeTest, OpeningItems) {
    std::string file = Standard("a");
    fs::create_directories(m_dir / "a/脚本/lib");
    ProjectFile p = Reread(file);
    p.Group(kScriptGroup)->files = {"lib"};
    ASSERT_TRUE(WriteProjectFile(file, p));
    ASSERT_EQ(m_tree.OpenProject(file, false), OpenProjectResult::kOpened);
    ProjectTree::OpenAction open = m_tree.OpenItem(Find(Group(kUiGroup), "a.ui"));
    EXPECT_EQ(open.what, ProjectTree::OpenAction::kOpenDocument);
    EXPECT_EQ(open.path, m_dir.str() + "/a/界面/a.ui");
    EXPECT_EQ(open.kind, kUiGroup);
    EXPECT_EQ(m_tree.OpenItem(Find(Group(kScriptGroup), "lib")).what,
              ProjectTree::OpenAction::kExpand);
    EXPECT_EQ(m_tree.OpenItem(m_tree.roots()[0].get()).what, ProjectTree::OpenAction::kExpand);
    fs::remove(m_dir / "a/界面/a.ui");
    EXPECT_EQ(m_tree.OpenItem(Find(Group(kUiGroup), "a.ui")).what,
              ProjectTree::OpenAction::kNothing);
}

TEST_F(ProjectTreeTest, StartUpReopensTheListedProjects) {
    std::string a = Standard("a"), b = Standard("b");
    AddRecentProject(m_tree.recent_list_path(), a);
    AddRecentProject(m_tree.recent_list_path(), m_dir.str() + "/gone/gone.kdproj");
    AddRecentProject(m_tree.recent_list_path(), b);
    AddRecentProject(m_tree.recent_list_path(), a);
    m_tree.LoadRecentProjects();
    ASSERT_EQ(m_tree.roots().size(), 2u);
    EXPECT_EQ(m_tree.roots()[0]->text(), "a");
    EXPECT_EQ(m_tree.roots()[1]->text(), "b");
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(ReadRecentProjects(m_tree.recent_list_path()), (std::vector<std::string>{a, b, a}));
}

TEST_F(ProjectTreeTest, ListenerSeesFoldersFirstAndFilesLast) {
    std::string file = Standard("a");
    ASSERT_EQ(m_tree.OpenProject(file, false), OpenProjectResult::kOpened);
    m_recorder.events.clear();
    ASSERT_EQ(m_tree.NewItem(Group(kScriptGroup), "b.lua", 1), ItemResult::kDone);
    ASSERT_EQ(m_tree.NewItem(Group(kScriptGroup), "dir", 0), ItemResult::kDone);
    ASSERT_EQ(m_tree.RenameItem(Find(Group(kScriptGroup), "b.lua"), "c.lua"), ItemResult::kDone);
    ASSERT_EQ(m_tree.DeleteOrRemoveItem(Find(Group(kScriptGroup), "dir"), false),
              ItemResult::kDone);
    EXPECT_EQ(m_recorder.events,
              (std::vector<std::string>{"+b.lua@1", "+dir@0", "=c.lua", "-dir"}));
}

// Nothing on disk may go: the project and the item stay listed and the user hears why.
TEST_F(ProjectTreeTest, DeletingInAReadOnlyFolderIsReportedAndKeepsEverything) {
    std::string file = StandardWithOneScript();
    ASSERT_EQ(m_tree.OpenProject(file, true), OpenProjectResult::kOpened);
    std::string projectBytes = ReadFileBytes(file);
    std::string listBytes = ReadFileBytes(m_tree.recent_list_path());
    UndeletableFolder project(m_dir / "a"), scripts(m_dir / "a/脚本");
    if (!project.reason() || !scripts.reason())
        GTEST_SKIP() << "this file system cannot make a folder undeletable";

    struct Case {
        const char* what;
        std::function<ProjectNode*()> item;
        std::string path;
    } cases[] = {
        // The groups go before the project file: the first one is named.
        {"the project", [&] { return m_tree.roots()[0].get(); }, (m_dir / "a/脚本").string()},
        {"a script", [&] { return Find(Group(kScriptGroup), "one.lua"); },
         (m_dir / "a/脚本/one.lua").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_messages.clear();
        ASSERT_NE(c.item(), nullptr);
        m_recorder.docs.clear();
        EXPECT_EQ(m_tree.DeleteOrRemoveItem(c.item(), true), ItemResult::kFailed);
        for (const std::string& doc : m_recorder.docs) // asked, never closed
            EXPECT_EQ(doc.rfind("ask ", 0), 0u) << doc;
        EXPECT_EQ(m_messages, std::vector<std::string>{"不能删除" + c.path + "\n" +
                                                       std::strerror(project.reason())});
        ASSERT_EQ(m_tree.roots().size(), 1u);
        EXPECT_NE(Find(Group(kScriptGroup), "one.lua"), nullptr);
        EXPECT_TRUE(fs::exists(m_dir / "a/脚本/one.lua"));
        EXPECT_EQ(ReadFileBytes(file), projectBytes);
        EXPECT_EQ(ReadFileBytes(m_tree.recent_list_path()), listBytes);
    }
}

// Delete and remove close documents only after the user has decided about their changes: a
// cancel stops the command with everything in place.
TEST_F(ProjectTreeTest, CancellingTheSaveQuestionChangesNothing) {
    std::string file = StandardWithOneScript();
    ASSERT_EQ(m_tree.OpenProject(file, true), OpenProjectResult::kOpened);
    const std::string projectBytes = ReadFileBytes(file);
    m_recorder.saveAnswer = false;
    for (bool erase : {false, true}) {
        SCOPED_TRACE(erase);
        m_recorder.docs.clear();
        EXPECT_EQ(m_tree.DeleteOrRemoveItem(Find(Group(kScriptGroup), "one.lua"), erase),
                  ItemResult::kNothing);
        EXPECT_EQ(m_tree.DeleteOrRemoveItem(m_tree.roots()[0].get(), erase), ItemResult::kNothing);
        EXPECT_EQ(m_recorder.docs,
                  (std::vector<std::string>{"ask 1 " + m_dir.str() + "/a/脚本/one.lua",
                                            "ask 0 " + m_dir.str() + "/a/"}));
        ASSERT_EQ(m_tree.roots().size(), 1u);
        EXPECT_NE(Find(Group(kScriptGroup), "one.lua"), nullptr);
        EXPECT_EQ(ReadFileBytes(m_dir / "a/脚本/one.lua"), "1");
        EXPECT_EQ(ReadFileBytes(file), projectBytes);
        EXPECT_EQ(ReadRecentProjects(m_tree.recent_list_path()), std::vector<std::string>{file});
    }
}

// A project whose group folder cannot be deleted keeps its project file, so it is still a
// project at the next start; deleting it again once the folder can go takes the rest.
TEST_F(ProjectTreeTest, ADeleteThatStopsHalfwayKeepsTheProjectFile) {
    std::string file = Standard("a");
    ASSERT_EQ(m_tree.OpenProject(file, true), OpenProjectResult::kOpened);
    {
        UndeletableFolder scripts(m_dir / "a/脚本");
        if (!scripts.reason())
            GTEST_SKIP() << "this file system cannot make a folder undeletable";
        EXPECT_EQ(m_tree.DeleteOrRemoveItem(m_tree.roots()[0].get(), true), ItemResult::kFailed);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].rfind("不能删除" + (m_dir / "a/脚本").string() + "\n", 0), 0u)
            << m_messages[0];
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(m_tree.roots().size(), 1u);
        EXPECT_EQ(ReadRecentProjects(m_tree.recent_list_path()), std::vector<std::string>{file});
        EXPECT_EQ(std::count_if(m_recorder.docs.begin(), m_recorder.docs.end(),
                                [](const std::string& d) { return d.rfind("close", 0) == 0; }),
                  0);
    }
    EXPECT_EQ(m_tree.DeleteOrRemoveItem(m_tree.roots()[0].get(), true), ItemResult::kDone);
    EXPECT_FALSE(fs::exists(m_dir / "a"));
    EXPECT_TRUE(m_tree.roots().empty());
}

// A project and its files are known by their real paths: opened through a link to its folder,
// or to its file, it is the project already open; files reached through a link find it.
TEST_F(ProjectTreeTest, AProjectReachedThroughALinkIsOneRoot) {
    std::string file = Standard("a");
    fs::create_directory_symlink(m_dir / "a", m_dir / "link");
    fs::create_symlink(file, m_dir / "file-link.kdproj");
    const std::string linked = (m_dir / "link/a.kdproj").string();
    ASSERT_EQ(m_tree.OpenProject(linked, true), OpenProjectResult::kOpened);
    EXPECT_EQ(m_tree.GetItemInfo(m_tree.roots()[0].get()).path.Native(), file);
    EXPECT_EQ(ReadRecentProjects(m_tree.recent_list_path()), std::vector<std::string>{file});
    for (const std::string& again : {file, linked, (m_dir / "file-link.kdproj").string()}) {
        m_messages.clear();
        EXPECT_EQ(m_tree.OpenProject(again, true), OpenProjectResult::kAlreadyOpen) << again;
        EXPECT_EQ(m_messages, std::vector<std::string>{"项目已经打开"});
        EXPECT_EQ(m_tree.FindRoot(again), m_tree.roots()[0].get()) << again;
    }
    EXPECT_EQ(m_tree.roots().size(), 1u);
    EXPECT_EQ(m_tree.FindProjectForFile((m_dir / "link/脚本/a.lua").string()), file);
    EXPECT_EQ(m_tree.FindProjectForFile((m_dir / "link/脚本/new.lua").string()), file);
    EXPECT_EQ(m_tree.FindRoot((m_dir / "b.kdproj").string()), nullptr);

    // A list naming the project by the link and by its path reopens it once, and says nothing.
    ASSERT_TRUE(AddRecentProject(m_tree.recent_list_path(), linked));
    ProjectTree again((m_dir / "hisproj.xml").string());
    std::vector<std::string> messages;
    again.SetMessageSink([&](const std::string& m) { messages.push_back(m); });
    again.LoadRecentProjects();
    EXPECT_EQ(again.roots().size(), 1u);
    EXPECT_TRUE(messages.empty());
}
