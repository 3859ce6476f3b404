// What the program writes must not follow the desktop's locale: settings, project files and
// generated code are made under the program's locale set-up for several desktops and compared
// byte for byte with what the C locale makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "base/gbk.h"
#include "project/core/packer.h"
#include "project/core/plugin_gen.h"
#include "project/core/project_create.h"
#include "project/core/project_file.h"
#include "project/core/recent_projects.h"
#include "services/process_locale.h"
#include "services/settings.h"
#include "tests/project/core/archive_entries.h"
#include "tests/project/core/capture_logs.h"
#include "tests/support/desktop_language.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

using Outputs = std::map<std::string, std::string>; // what -> its bytes

// A script with numbers of every form a device script writes.
const char kScript[] = "-- 演示\n"
                       "local similarity = 0.85\n"
                       "local scale, tiny, big = 1.5e-3, .5, 12345678.25\n"
                       "function find(x) return x * similarity + 0x10 end\n"
                       "print(string.format(\"%.2f\", similarity), scale, tiny, big)\n";

// Makes the outputs inside folder, which is the same path for every locale.
void MakeOutputs(const fs::path& folder, Outputs* out) {
    std::string cfg = (folder / "cfg.xml").string();
    ASSERT_TRUE(WriteConfigValue(cfg, "projpath", (folder / "项目").string() + "/", 0));
    ASSERT_TRUE(WriteConfigValue(cfg, "dictpath", (folder / "字库 0.5.txt").string(), 0));
    (*out)["cfg.xml"] = ReadFileBytes(cfg);

    std::string projectFile;
    ASSERT_TRUE(CreateProject(folder.string(), "演示", &projectFile));
    std::string scripts = ProjectGroupPath(ProjectFolderOf(projectFile), kScriptGroup);
    WriteFileBytes(scripts + "/演示.lua", Utf8ToGbk(kScript));
    ProjectFile project;
    ASSERT_TRUE(ReadProjectFile(projectFile, &project));
    project.Group(kScriptGroup)->files.push_back("工具 1.5.lua");
    WriteFileBytes(scripts + "/工具 1.5.lua", "return 2.5\n");
    ASSERT_TRUE(WriteProjectFile(projectFile, project));
    (*out)["project file"] = ReadFileBytes(projectFile);
    std::string recent = (folder / "hisproj.xml").string();
    ASSERT_TRUE(AddRecentProject(recent, projectFile));
    (*out)["hisproj.xml"] = ReadFileBytes(recent);

    // The packed project in both forms; resource packages carry the time they were made.
    project_test::RecordingLog log;
    for (int compiled : {0, 1}) {
        std::string archive;
        fs::create_directories(folder / "dbg");
        ASSERT_EQ(PackProjectIn((folder / "dbg").string(), &log, projectFile, compiled, &archive),
                  0)
            << (log.entries.empty() ? "" : log.Lines().front());
        project_test::ForEachArchiveEntry(archive, [&](const ZipEntry& item, std::string data) {
            std::string name = "packed " + std::to_string(compiled) + ": " + item.name;
            (*out)[name] = name.find(".rc") == std::string::npos ? data : "";
        });
    }
    std::vector<PluginFunctionRow> rows = BuildPluginRows(scripts + "/演示.lua", "");
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(ApplyFunctionInfo(&rows[0], "相似度 0.85", "find(1.5)"));
    std::string plugin = (folder / "演示.luae").string();
    ASSERT_EQ(GeneratePlugin(scripts + "/演示.lua", plugin, rows, (folder / "work").string(), &log),
              GenPluginResult::kDone);
    (*out)["plug-in"] = ReadFileBytes(plugin);
    EXPECT_TRUE(log.entries.empty()) << log.Lines().front();
}

} // namespace

TEST(LocaleIndependence, SettingsProjectFilesAndGeneratedCodeAreTheSameOnEveryDesktop) {
    testing_support::TempDir temp;
    const fs::path folder = temp / "work";
    std::map<std::string, Outputs> made;
    for (const char* lang : {"C", "zh_CN.UTF-8", "zh_CN.GBK", "de_DE.UTF-8"}) {
        SCOPED_TRACE(lang);
        ASSERT_TRUE(std::string(lang) == "C" || testing_support::LocaleInstalled(lang))
            << lang << " is not generated: run scripts/install-deps";
        testing_support::ScopedDesktopLanguage desktop(lang);
        SetProcessLocale();
        fs::remove_all(folder);
        fs::create_directories(folder);
        MakeOutputs(folder, &made[lang]);
        if (HasFatalFailure())
            return;
    }
    const Outputs& c = made["C"];
    std::vector<std::string> names;
    for (const auto& entry : c)
        names.push_back(entry.first);
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "cfg.xml", "hisproj.xml", "packed 0: entry.json", "packed 0: 界面/演示.ui",
                  "packed 0: 脚本/工具 1.5.lua", "packed 0: 脚本/演示.lua", "packed 0: 资源/演示.rc",
                  "packed 1: entry.json", "packed 1: 界面/演示.ui", "packed 1: 脚本/工具 1.5.lua",
                  "packed 1: 脚本/演示.lua", "packed 1: 资源/演示.rc", "plug-in",
                  "project file"}));
    for (const auto& [lang, outputs] : made) {
        SCOPED_TRACE(lang);
        ASSERT_EQ(outputs.size(), c.size());
        for (const auto& [name, bytes] : c) {
            auto it = outputs.find(name);
            ASSERT_NE(it, outputs.end()) << name;
            EXPECT_EQ(it->second, bytes) << name;
        }
    }
}
