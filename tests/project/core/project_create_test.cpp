#include "project/core/project_create.h"

#include "base/gbk.h"
#include "luamodel/symbol_library.h"
#include "project/core/project_file.h"
#include "tests/support/test_support.h"
#include "zip/zip.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

TEST(ProjectCreateTest, MakesTheFoldersFilesAndProjectFile) {
    TempDir dir;
    std::string file;
    ASSERT_TRUE(CreateProject(dir.str() + "/", "演示", &file));
    fs::path folder = dir / "演示";
    EXPECT_EQ(file, (folder / "演示.kdproj").string());
    EXPECT_EQ(ReadFileBytes(file), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                                   "<kdproj projname=\"" +
                                       Utf8ToGbk("演示") +
                                       "\">\n"
                                       "    <lua entry=\"" +
                                       Utf8ToGbk("演示.lua") +
                                       "\"/>\n"
                                       "    <ui entry=\"" +
                                       Utf8ToGbk("演示.ui") +
                                       "\"/>\n"
                                       "    <rc entry=\"" +
                                       Utf8ToGbk("演示.rc") +
                                       "\"/>\n"
                                       "</kdproj>\n");
    EXPECT_EQ(ReadFileBytes(folder / "脚本/演示.lua"), "");
    EXPECT_TRUE(fs::is_regular_file(folder / "界面/演示.ui"));
    EXPECT_FALSE(fs::exists(folder / "插件"));

    // The resource package: a zip holding the folder "res" alone.
    ZipHandle* zip = UnzipOpen((folder / "资源/演示.rc").string());
    ASSERT_NE(zip, nullptr);
    ZipEntry all, first;
    ASSERT_EQ(UnzipGetItem(zip, -1, &all), ZipOk);
    EXPECT_EQ(all.index, 1);
    ASSERT_EQ(UnzipGetItem(zip, 0, &first), ZipOk);
    EXPECT_EQ(std::string(first.name).rfind("res", 0), 0u);
    EXPECT_TRUE(first.attr & ZipAttrDirectory);
    UnzipClose(zip);
}

TEST(ProjectCreateTest, RefusesAnExistingFolderAndBadNames) {
    TempDir dir;
    fs::create_directory(dir / "taken");
    WriteFileBytes(dir / "taken/mine.txt", "mine");
    std::string file = "unchanged";
    EXPECT_FALSE(CreateProject(dir.str(), "taken", &file));
    EXPECT_EQ(file, "unchanged");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "taken"), {}), 1);
    for (const char* bad : {"", " ", ".", "..", "a/b", "a\\b", " lead", "trail "})
        EXPECT_FALSE(CreateProject(dir.str(), bad, &file)) << bad;
    EXPECT_FALSE(CreateProject((dir / "missing").string(), "p", &file));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

TEST(ProjectCreateTest, LayoutFilesStartFromTheWindowTemplate) {
    TempDir dir;
    std::string path = (dir / "a.ui").string();
    SymbolLibrary library;
    ASSERT_TRUE(library.LoadBuiltinSymbols());
    std::vector<Symbol*> elements;
    library.GetSymbolsOfKind(elements, kSymbolUiElement);
    std::string expected;
    for (const Symbol* s : elements)
        if (s->name == "窗口") {
            expected = Utf8ToGbk(s->data);
            break;
        }
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(CreateUiFileFromTemplate(path));
    EXPECT_EQ(ReadFileBytes(path), expected);
    // An existing file is left alone.
    WriteFileBytes(path, "mine");
    EXPECT_FALSE(CreateUiFileFromTemplate(path));
    EXPECT_EQ(ReadFileBytes(path), "mine");
}

TEST(ProjectCreateTest, AResourcePackageNeverReplacesAFolder) {
    TempDir dir;
    fs::create_directory(dir / "x.rc");
    EXPECT_FALSE(CreateEmptyResPackage((dir / "x.rc").string()));
    EXPECT_TRUE(fs::is_directory(dir / "x.rc"));
    WriteFileBytes(dir / "y.rc", "old");
    EXPECT_TRUE(CreateEmptyResPackage((dir / "y.rc").string()));
    EXPECT_NE(ReadFileBytes(dir / "y.rc"), "old");
}
