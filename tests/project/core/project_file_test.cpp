#include "project/core/project_file.h"

#include "base/gbk.h"
#include "project/core/plugin_file.h"
#include "project/core/recent_projects.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";

ProjectGroup MakeGroup(int kind, std::string entry, std::vector<std::string> files = {}) {
    ProjectGroup g;
    g.kind = kind;
    g.has_entry = true;
    g.entry = std::move(entry);
    g.files = std::move(files);
    return g;
}

ProjectFile Parse(const std::string& xml) {
    ProjectFile p;
    EXPECT_TRUE(ParseProjectFile(xml, &p)) << xml;
    return p;
}

} // namespace

TEST(ProjectFileTest, WritesTheSavedLayoutByteForByte) {
    ProjectFile p;
    p.has_name = true;
    p.name = "demo";
    p.groups = {MakeGroup(kScriptGroup, "demo.lua", {"sub/util.lua"}),
                MakeGroup(kResourceGroup, "demo.rc"), MakeGroup(kUiGroup, "demo.ui"),
                MakeGroup(kPluginGroup, "ignored", {"armeabi-v7a", "x86", "ocr.luae"})};
    EXPECT_EQ(FormatProjectFile(p), std::string(kDecl) + "<kdproj projname=\"demo\">\n"
                                                         "    <lua entry=\"demo.lua\">\n"
                                                         "        <file name=\"sub\\util.lua\"/>\n"
                                                         "    </lua>\n"
                                                         "    <rc entry=\"demo.rc\"/>\n"
                                                         "    <ui entry=\"demo.ui\"/>\n"
                                                         "    <luae entry=\"\">\n"
                                                         "        <file name=\"armeabi-v7a\"/>\n"
                                                         "        <file name=\"x86\"/>\n"
                                                         "        <file name=\"ocr.luae\"/>\n"
                                                         "    </luae>\n"
                                                         "</kdproj>\n");
}

TEST(ProjectFileTest, NamesAreStoredAsGbkWithBackslashes) {
    ProjectFile p;
    p.has_name = true;
    p.name = "演示";
    p.groups = {MakeGroup(kScriptGroup, "工具/主.lua", {"工具/辅助.lua"})};
    std::string bytes = FormatProjectFile(p);
    EXPECT_NE(bytes.find("projname=\"" + Utf8ToGbk("演示") + "\""), std::string::npos);
    EXPECT_NE(bytes.find("entry=\"" + Utf8ToGbk("工具\\主.lua") + "\""), std::string::npos);
    EXPECT_NE(bytes.find("name=\"" + Utf8ToGbk("工具\\辅助.lua") + "\""), std::string::npos);
    ProjectFile back = Parse(bytes);
    EXPECT_EQ(back.name, "演示");
    EXPECT_EQ(back.Group(kScriptGroup)->entry, "工具/主.lua");
    EXPECT_EQ(back.Group(kScriptGroup)->files, std::vector<std::string>{"工具/辅助.lua"});
}

TEST(ProjectFileTest, NameGbkCannotHoldKeepsItsUtf8Form) {
    ProjectFile p;
    p.has_name = true;
    p.name = "p";
    p.groups = {MakeGroup(kScriptGroup, "main.lua", {"😀/表情.lua", "한글.lua"})};
    ProjectFile back = Parse(FormatProjectFile(p));
    EXPECT_EQ(back.Group(kScriptGroup)->files,
              (std::vector<std::string>{"😀/表情.lua", "한글.lua"}));
}

// "皤搏" in GBK is F0 AB B2 AB, which is also a well-formed UTF-8 sequence: stored as GBK it would
// read back as another character, so it is stored as UTF-8.
TEST(ProjectFileTest, NameWhoseGbkLooksLikeUtf8ReadsBackTheSame) {
    ProjectFile p;
    p.has_name = true;
    p.name = "皤搏";
    p.groups = {MakeGroup(kScriptGroup, "皤搏.lua", {"皤搏.lua", "中文.lua"})};
    std::string stored = FormatProjectFile(p);
    EXPECT_NE(stored.find("\xD6\xD0\xCE\xC4.lua"), std::string::npos) << "plain names stay GBK";
    ProjectFile back = Parse(stored);
    EXPECT_EQ(back.name, "皤搏");
    EXPECT_EQ(back.Group(kScriptGroup)->entry, "皤搏.lua");
    EXPECT_EQ(back.Group(kScriptGroup)->files, (std::vector<std::string>{"皤搏.lua", "中文.lua"}));
}

TEST(ProjectFileTest, ReadsHandWrittenAndOddFiles) {
    struct Case {
        const char* what;
        std::string xml;
        bool hasName;
        std::string name;
        std::vector<int> kinds;
        std::string luaEntry;
        std::vector<std::string> luaFiles;
    };
    const std::string gbkName = Utf8ToGbk("脚本库\\工具.lua");
    const Case cases[] = {
        {"minimal",
         "<kdproj projname=\"a\"><lua entry=\"a.lua\"/></kdproj>",
         true,
         "a",
         {1},
         "a.lua",
         {}},
        {"root of another name",
         "<x projname=\"b\"><ui entry=\"b.ui\"/><lua/></x>",
         true,
         "b",
         {3, 1},
         "",
         {}},
        {"no projname", "<kdproj><rc entry=\"r.rc\"/></kdproj>", false, "", {2}, "", {}},
        {"first group element wins",
         "<kdproj projname=\"c\"><lua entry=\"1.lua\"/><lua entry=\"2.lua\"/></kdproj>",
         true,
         "c",
         {1},
         "1.lua",
         {}},
        {"files start at the first file and run through any sibling",
         "<kdproj projname=\"d\"><lua entry=\"d.lua\"><skip name=\"no.lua\"/>"
         "<file name=\"a.lua\"/><other name=\"b.lua\"/><file/><file name=\"c.lua\"/>"
         "</lua></kdproj>",
         true,
         "d",
         {1},
         "d.lua",
         {"a.lua", "b.lua", "c.lua"}},
        {"separators and dots normalised",
         "<kdproj projname=\"e\"><lua entry=\".\\e.lua\"><file name=\"a\\\\b/./c.lua\"/>"
         "<file name=\"v1..2.lua\"/></lua></kdproj>",
         true,
         "e",
         {1},
         "e.lua",
         {"a/b/c.lua", "v1..2.lua"}},
        {"names climbing out are left out",
         "<kdproj projname=\"f\"><lua entry=\"..\\..\\x.lua\"><file name=\"..\\secret\"/>"
         "<file name=\"a/../../b\"/><file name=\"ok.lua\"/></lua></kdproj>",
         true,
         "f",
         {1},
         "",
         {"ok.lua"}},
        {"GBK names",
         "<kdproj projname=\"g\"><lua entry=\"" + gbkName + "\"/></kdproj>",
         true,
         "g",
         {1},
         "脚本库/工具.lua",
         {}},
        {"UTF-8 names",
         "<kdproj projname=\"项目\"><lua entry=\"脚本库\\工具.lua\"/></kdproj>",
         true,
         "项目",
         {1},
         "脚本库/工具.lua",
         {}},
        {"unknown elements ignored",
         "<kdproj projname=\"h\"><foo/><luae entry=\"x\"/><lua entry=\"h.lua\"/></kdproj>",
         true,
         "h",
         {4, 1},
         "h.lua",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectFile p = Parse(std::string(kDecl) + c.xml);
        EXPECT_EQ(p.has_name, c.hasName);
        EXPECT_EQ(p.name, c.name);
        std::vector<int> kinds;
        for (const ProjectGroup& g : p.groups)
            kinds.push_back(g.kind);
        EXPECT_EQ(kinds, c.kinds);
        if (const ProjectGroup* lua = p.Group(kScriptGroup)) {
            EXPECT_EQ(lua->entry, c.luaEntry);
            EXPECT_EQ(lua->files, c.luaFiles);
        }
    }
}

TEST(ProjectFileTest, RefusesWhatIsNotAProjectFile) {
    ProjectFile p;
    for (const char* bad : {"", "not xml", "<kdproj projname=\"a\">", kDecl, "<!-- only -->"})
        EXPECT_FALSE(ParseProjectFile(bad, &p)) << bad;
    TempDir dir;
    EXPECT_FALSE(ReadProjectFile(dir.str(), &p));
    EXPECT_FALSE(ReadProjectFile((dir / "missing.kdproj").string(), &p));
}

TEST(ProjectFileTest, WritesAtomicallyAndNeverOverAFolder) {
    TempDir dir;
    ProjectFile p;
    p.has_name = true;
    p.name = "a";
    std::string file = (dir / "a.kdproj").string();
    ASSERT_TRUE(WriteProjectFile(file, p));
    ProjectFile back;
    ASSERT_TRUE(ReadProjectFile(file, &back));
    EXPECT_EQ(back.name, "a");
    // Only the file itself remains: no temporary left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    std::filesystem::create_directory(dir / "b.kdproj");
    EXPECT_FALSE(WriteProjectFile((dir / "b.kdproj").string(), p));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "b.kdproj"));
    EXPECT_FALSE(WriteProjectFile((dir / "nofolder" / "c.kdproj").string(), p));
}

TEST(ProjectFileTest, AddingThePluginGroupKeepsTheRest) {
    TempDir dir;
    std::string file = (dir / "p.kdproj").string();
    WriteFileBytes(file, std::string(kDecl) +
                             "<kdproj projname=\"p\" extra=\"1\"><lua entry=\"p.lua\"/>"
                             "<!-- note --></kdproj>");
    ASSERT_TRUE(AddPluginGroupToFile(file));
    EXPECT_EQ(ReadFileBytes(file), std::string(kDecl) + "<kdproj projname=\"p\" extra=\"1\">\n"
                                                        "    <lua entry=\"p.lua\"/>\n"
                                                        "    <!-- note -->\n"
                                                        "    <luae>\n"
                                                        "        <file name=\"x86\"/>\n"
                                                        "        <file name=\"armeabi-v7a\"/>\n"
                                                        "    </luae>\n"
                                                        "</kdproj>\n");
}

TEST(ProjectFileTest, PathsOnDisk) {
    EXPECT_EQ(ProjectFolderOf("/p/demo/demo.kdproj"), "/p/demo");
    EXPECT_EQ(ProjectGroupPath("/p/demo", kUiGroup), "/p/demo/界面");
    EXPECT_EQ(ProjectGroupFilePath("/p/demo/", kScriptGroup, "a\\b.lua"), "/p/demo/脚本/a/b.lua");
    EXPECT_EQ(ProjectGroupFilePath("/p/demo", kPluginGroup, ""), "/p/demo/插件");
    EXPECT_EQ(ProjectGroupKindOfElement("luae"), kPluginGroup);
    EXPECT_EQ(ProjectGroupKindOfElement("file"), 0);
}

// ".kdproj", "hisproj.xml" and ".luae" saved where the user keeps them behind a link (a project
// in a synced folder, say): the link stays, the file behind it gets the bytes and keeps its mode.
TEST(ProjectFileTest, SavedProjectFilesKeepTheirLinkAndMode) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<bool(const std::string& path)> save;
        const char* expectInside; // a piece of the new bytes
    } cases[] = {
        {"demo.kdproj",
         [](const std::string& path) {
             ProjectFile p;
             p.has_name = true;
             p.name = "demo";
             p.groups = {MakeGroup(kScriptGroup, "demo.lua"), MakeGroup(kResourceGroup, ""),
                         MakeGroup(kUiGroup, "")};
             return WriteProjectFile(path, p);
         },
         "projname=\"demo\""},
        {"hisproj.xml",
         [](const std::string& path) { return AddRecentProject(path, "/p/a.kdproj"); },
         "/p/a.kdproj"},
        {"tools.luae",
         [](const std::string& path) {
             TempDir parts;
             WriteFileBytes(parts / "d", "<symbol/>");
             WriteFileBytes(parts / "c", "code bytes");
             return SavePluginFile(path, (parts / "d").string(), (parts / "c").string());
         },
         "code bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::path real = dir / "store" / c.name, link = dir / "project" / c.name;
        WriteFileBytes(real, "old");
        fs::permissions(real, fs::perms(0600));
        fs::create_directories(link.parent_path());
        fs::create_symlink(real, link);
        ASSERT_TRUE(c.save(link.string()));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_NE(ReadFileBytes(real).find(c.expectInside), std::string::npos);
        EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms(0600));
    }
}
