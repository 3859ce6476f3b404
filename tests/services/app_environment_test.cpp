#include "services/app_environment.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "services/settings.h"
#include "base/app_paths.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

TEST(AppEnvironment, LaysOutTheProgramFolder) {
    TempDir dir;
    std::string folder = dir.str() + "/my program 程序"; // spaces and non-ASCII stay as they are
    fs::create_directories(folder);
    int threads = testing_support::ThreadCount();
    AppEnvironmentStatus status = InitAppEnvironment(folder);
    EXPECT_TRUE(status.ok()) << status.message;
    EXPECT_FALSE(status.settingsReset);
    EXPECT_EQ(testing_support::ThreadCount(), threads); // no thread that nothing owns

    std::string base = folder + "/";
    struct Case {
        std::string actual, expected;
    } cases[] = {
        {GetProgramPath(), base},
        {GetAppPath(), base},
        {GetCfgFile(), base + "cfg.xml"},
        {GetScriptApkFile(), base + "apk/script.apk"},
        {GetAppApkFile(), base + "apk/app.apk"},
        {GetTmpPath(), base + "tmp"},
        {GetJrePath(), base + "jre"},
        {GetSnapshotPath(), base + "snapshot/"},
        {GetDbgPath(), base + "dbg/"},
        {GetDictPath(), base + "dict/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
    EXPECT_TRUE(fs::is_regular_file(base + "cfg.xml"));
    EXPECT_TRUE(fs::is_directory(base + "snapshot"));
    EXPECT_TRUE(fs::is_directory(base + "dbg"));  // made by its getter
    EXPECT_TRUE(fs::is_directory(base + "dict")); // made by its getter

    ASSERT_TRUE(SetConfigValue("projpath", "/p q"));
    std::string value;
    ASSERT_TRUE(GetConfigValue("projpath", &value));
    EXPECT_EQ(value, "/p q");
    EXPECT_FALSE(GetConfigValue("absent", &value));
    EXPECT_EQ(value, "/p q");
}

TEST(AppEnvironment, BrokenSettingsAreReported) {
    TempDir dir;
    testing_support::WriteFileBytes(dir / "cfg.xml", "<config");
    AppEnvironmentStatus status = InitAppEnvironment(dir.str());
    EXPECT_TRUE(status.ok());
    EXPECT_TRUE(status.settingsReset);
    EXPECT_FALSE(status.message.empty());
    EXPECT_EQ(testing_support::ReadFileBytes(dir / "cfg.xml.bad"), "<config");
}

TEST(AppEnvironment, UnusableProgramFolderMovesToTheDataFolder) {
    TempDir dir;
    const char* saved = std::getenv("XDG_DATA_HOME");
    std::string keep = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
    std::string program = dir.str() + "/not-there/bin";
    AppEnvironmentStatus status = InitAppEnvironment(program);
    if (saved)
        ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(status.ok()) << status.message;
    std::string data = dir.str() + "/data/quobin/";
    EXPECT_EQ(GetAppPath(), data);
    EXPECT_EQ(GetCfgFile(), data + "cfg.xml");
    EXPECT_EQ(GetSnapshotPath(), data + "snapshot/");
    EXPECT_EQ(GetJrePath(), program + "/jre"); // shipped files stay beside the program
    EXPECT_TRUE(fs::is_regular_file(data + "cfg.xml"));
}

TEST(AppEnvironment, ExecutableFolder) {
    std::string folder = GetExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::exists(folder + "services_tests"));
}

} // namespace
