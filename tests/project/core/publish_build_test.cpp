#include "project/core/publish_build.h"

#include "base/output_log.h"
#include "base/script_event.h"
#include "services/run_command.h"
#include "project/core/apk_tools.h"
#include "tests/project/core/archive_entries.h"
#include "tests/project/core/capture_logs.h"
#include "tests/support/test_support.h"
#include "zip/zip.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

using project_test::OutputCapture;
using project_test::RecordingLog;

const std::string kProgramDir = std::string(QUOBIN_PROGRAM_DIR) + "/";

struct ProgressSink final : PublishSink {
    std::vector<std::string> steps;
    void OnProgressTarget(int target, bool restart) override {
        steps.push_back(std::to_string(target) + (restart ? " restart" : ""));
    }
};

using Entries = std::map<std::string, std::string>;

// The files of an archive (folders left out) by name.
Entries ReadArchive(const std::string& path) {
    Entries entries;
    project_test::ForEachArchiveEntry(path, [&](const ZipEntry& item, std::string data) {
        if (!(item.attr & ZipAttrDirectory))
            entries[item.name] = std::move(data);
    });
    return entries;
}

// Runs one of the Android SDK tools; its output, with *ok telling whether it exited with 0.
std::string RunSdkTool(const std::string& program, const std::vector<std::string>& args, bool* ok) {
    CommandOptions options;
    options.timeLimitMs = 120000;
    CommandResult result = RunCommand(program, args, options);
    *ok = result.outcome == RunOutcome::Exited && result.exitCode == 0;
    return result.output;
}

// The values of the string resources in a package, as aapt2 lists them.
std::map<std::string, std::string> StringResources(const std::string& apk) {
    bool ok = false;
    std::istringstream listing(RunSdkTool("aapt2", {"dump", "resources", apk}, &ok));
    EXPECT_TRUE(ok);
    std::map<std::string, std::string> values;
    std::string line, name;
    while (std::getline(listing, line)) {
        size_t at = line.find(" string/");
        if (at != std::string::npos) {
            name = line.substr(at + 8);
            name = name.substr(0, name.find(' ')); // "app_name PUBLIC"
            continue;
        }
        at = line.find("() \"");
        if (!name.empty() && at != std::string::npos && line.back() == '"')
            values[name] = line.substr(at + 4, line.size() - at - 5);
        name.clear();
    }
    return values;
}

// The icon files the package names for its densities ("application-icon-160:'res/...'").
std::vector<std::string> IconFiles(const std::string& badging) {
    std::vector<std::string> files;
    std::istringstream lines(badging);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("application-icon-", 0) == 0 && line.size() > 2 && line.back() == '\'')
            files.push_back(line.substr(line.find('\'') + 1, line.size() - line.find('\'') - 2));
    return files;
}

// The pixels of a PNG as RGBA, empty when it does not decode.
LauncherIcon DecodePng(const std::string& bytes) {
    LauncherIcon icon;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return icon;
    image.format = PNG_FORMAT_RGBA;
    icon.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr))
        return LauncherIcon();
    icon.width = static_cast<int>(image.width);
    icon.height = static_cast<int>(image.height);
    return icon;
}

// The SHA-256 digest of a PEM certificate's DER form, in lower-case hex.
std::string CertificateDigest(const std::string& pemPath) {
    FILE* file = std::fopen(pemPath.c_str(), "r");
    if (!file)
        return std::string();
    X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!cert)
        return std::string();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(cert, EVP_sha256(), digest, &length);
    X509_free(cert);
    std::string hex;
    char byte[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        hex += byte;
    }
    return hex;
}

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

LauncherIcon TwoByTwoIcon() {
    LauncherIcon icon;
    icon.width = 2;
    icon.height = 2;
    icon.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 128};
    return icon;
}

class PublishTest : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kProgramDir + "tools/signapk.jar") ||
            !fs::exists(kProgramDir + "apk/app.apk"))
            GTEST_SKIP() << "the Java tools were not laid out";
        // Chinese, spaces and quotes in every path the tools see.
        m_root = m_dir / "工作 目录 'q\"";
        m_paths.programFolder = kProgramDir;
        m_paths.jreFolder = kProgramDir + "jre";
        m_paths.templateApk = kProgramDir + "apk/app.apk";
        m_paths.workFolder = (m_root / "tmp").string();
        m_paths.frameworkCache = (m_root / "数据" / "apktool" / "framework" / "1.apk").string();
        m_paths.debugFolder = (m_root / "dbg").string() + "/";
        fs::create_directories(m_paths.debugFolder);
        m_options.projectFile = MakeProject("return 1\n");
    }

    std::string MakeProject(const std::string& script) {
        fs::path project = m_root / "我的 项目";
        WriteFileBytes(project / "p.kdproj", "<kdproj projname=\"p\"><lua entry=\"main.lua\"/>"
                                             "<rc entry=\"\"/><ui entry=\"\"/></kdproj>");
        WriteFileBytes(project / "脚本" / "main.lua", script);
        return (project / "p.kdproj").string();
    }

    PublishResult Build() {
        testing::internal::CaptureStderr();
        PublishResult result = RunPublishBuild(m_options, m_paths, &m_compileLog, &m_progress);
        testing::internal::GetCapturedStderr();
        return result;
    }

    std::string Work(const std::string& name) const { return m_paths.workFolder + "/" + name; }

    // A program folder whose tools are the real ones, except those the test replaces.
    std::string FakeProgramFolder() {
        fs::path folder = m_root / "prog";
        fs::create_directories(folder / "tools");
        for (const char* name :
             {"apkunpkg.jar", "apkpkg.jar", "signapk.jar", "my.x509.pem", "my_private.pk8"})
            fs::create_symlink(fs::canonical(kProgramDir + "tools/" + name),
                               folder / "tools" / name);
        return folder.string() + "/";
    }

    // A runtime whose "bin/java" is a shell script.
    std::string FakeJre(const std::string& body) {
        fs::path jre = m_root / "fake jre";
        std::string java = (jre / "bin" / "java").string();
        WriteFileBytes(java, "#!/bin/sh\n" + body + "\n");
        ::chmod(java.c_str(), 0755);
        return jre.string();
    }

    // The launcher icons of a package, decoded, one per density it lists.
    std::vector<LauncherIcon> Icons(const std::string& apk) {
        bool ok = false;
        std::string badging = RunSdkTool("aapt", {"dump", "badging", apk}, &ok);
        EXPECT_TRUE(ok) << badging;
        Entries entries = ReadArchive(apk);
        std::vector<LauncherIcon> icons;
        for (const std::string& file : IconFiles(badging))
            icons.push_back(DecodePng(entries[file]));
        return icons;
    }

    TempDir m_dir;
    fs::path m_root;
    PublishPaths m_paths;
    PublishOptions m_options;
    RecordingLog m_compileLog;
    ProgressSink m_progress;
};

bool SameIcon(const LauncherIcon& a, const LauncherIcon& b) {
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

TEST_F(PublishTest, ApkBuildMakesASignedPackageTheSdkToolsRead) {
    m_options.appName = "你好 & <app>";
    m_options.packageName = "com.example.quobin";
    m_options.version = 42;
    m_options.updateUrl = "http://update.example.invalid/check?x=1";
    m_options.icon = TwoByTwoIcon();
    WriteFileBytes(m_paths.frameworkCache, "stale framework");
    OutputCapture output(/*markClears=*/true);

    PublishResult result;
    {
        // Java decodes file names by the locale; the paths are UTF-8 whatever the user's is.
        ScopedEnv locale("LC_ALL", "C");
        result = Build();
    }

    ASSERT_TRUE(result.success) << result.reason;
    EXPECT_EQ(result.path, Work("signed.apk"));
    EXPECT_EQ(PublishResultMessage(result), "打包成功");
    EXPECT_EQ(output.lines,
              (std::vector<std::string>{"<clear>", "开始打包apk", "开始打包脚本,请稍等...",
                                        "打包脚本完成", "开始解压模板apk包，请稍等...",
                                        "开始封装新apk包，请稍等...", "打包完成"}));
    EXPECT_EQ(m_progress.steps, (std::vector<std::string>{"10 restart", "50", "90"}));
    EXPECT_NE(ReadFileBytes(m_paths.frameworkCache), "stale framework");
    EXPECT_FALSE(fs::exists(Work("app.apk")));
    EXPECT_FALSE(fs::exists(Work("app")));
    EXPECT_TRUE(m_compileLog.entries.empty());

    // Signed (v1, v2 and v3) with the certificate beside the program.
    bool ok = false;
    std::string verified =
        RunSdkTool("apksigner", {"verify", "--verbose", "--print-certs", result.path}, &ok);
    EXPECT_TRUE(ok) << verified;
    for (const std::string& line :
         {std::string("Verifies\n"), std::string("Verified using v1 scheme (JAR signing): true\n"),
          std::string("Verified using v2 scheme (APK Signature Scheme v2): true\n"),
          "Signer #1 certificate SHA-256 digest: " +
              CertificateDigest(kProgramDir + "tools/my.x509.pem") + "\n"})
        EXPECT_NE(verified.find(line), std::string::npos) << line << verified;

    // Stored entries 4-byte aligned, as Android maps them.
    std::string alignment = RunSdkTool("zipalign", {"-c", "4", result.path}, &ok);
    EXPECT_TRUE(ok) << alignment;

    std::string badging = RunSdkTool("aapt", {"dump", "badging", result.path}, &ok);
    EXPECT_TRUE(ok) << badging;
    EXPECT_EQ(badging.rfind("package: name='com.example.quobin' versionCode='42' "
                            "versionName='42' ",
                            0),
              0u)
        << badging;
    EXPECT_NE(badging.find("\napplication-label:'你好 & <app>'\n"), std::string::npos) << badging;
    std::string tree =
        RunSdkTool("aapt", {"dump", "xmltree", result.path, "AndroidManifest.xml"}, &ok);
    EXPECT_NE(tree.find("=\"com.example.quobin.fileprovider\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("=\"com.example.quobin.script;com.example.quobin.log\""), std::string::npos)
        << tree;
    EXPECT_EQ(tree.find("com.tq.demo.fileprovider"), std::string::npos) << tree;

    std::map<std::string, std::string> strings = StringResources(result.path);
    EXPECT_EQ(strings["apk_verInt"], "42");
    EXPECT_EQ(strings["apk_update_url"], "http://update.example.invalid/check?x=1");

    std::vector<LauncherIcon> icons = Icons(result.path);
    EXPECT_EQ(icons.size(), 4u);
    for (const LauncherIcon& icon : icons)
        EXPECT_TRUE(SameIcon(icon, m_options.icon)) << icon.width << "x" << icon.height;

    Entries apk = ReadArchive(result.path);
    EXPECT_EQ(apk["assets/script.qb"], ReadFileBytes(m_paths.debugFolder + "p.qb"));
    EXPECT_FALSE(apk["assets/script.qb"].empty());
    EXPECT_EQ(apk["assets/README.txt"], ReadArchive(m_paths.templateApk)["assets/README.txt"]);
}

TEST_F(PublishTest, SecondBuildStartsAgainFromTheTemplate) {
    m_options.icon = TwoByTwoIcon();
    m_options.updateUrl = "http://first.example.invalid/";
    ASSERT_TRUE(Build().success);
    std::vector<LauncherIcon> template_icons = Icons(m_paths.templateApk);
    ASSERT_EQ(template_icons.size(), 4u);

    m_options.icon = LauncherIcon();
    m_options.updateUrl.clear();
    m_options.version = 2;
    WriteFileBytes(Work("app/stale.txt"), "left by an earlier build");
    OutputCapture output(/*markClears=*/true);
    PublishResult result = Build();
    ASSERT_TRUE(result.success) << result.reason;

    std::vector<LauncherIcon> icons = Icons(result.path);
    ASSERT_EQ(icons.size(), template_icons.size());
    for (size_t i = 0; i < icons.size(); ++i)
        EXPECT_TRUE(SameIcon(icons[i], template_icons[i])) << i;
    std::map<std::string, std::string> strings = StringResources(result.path);
    EXPECT_EQ(strings["apk_update_url"], StringResources(m_paths.templateApk)["apk_update_url"]);
    EXPECT_EQ(strings["apk_verInt"], "2");
    EXPECT_EQ(strings["app_name"], "hello");
    EXPECT_EQ(ReadArchive(result.path).count("stale.txt"), 0u);
    bool ok = false;
    std::string verified = RunSdkTool("apksigner", {"verify", result.path}, &ok);
    EXPECT_TRUE(ok) << verified;
}

TEST_F(PublishTest, ScriptBuildNeedsNoNamesAndEndsWithThePackedScript) {
    m_options.type = kPublishScript;
    m_options.appName.clear();
    m_options.packageName.clear();
    EXPECT_EQ(CheckPublishOptions(m_options), "");
    OutputCapture output(/*markClears=*/true);

    PublishResult result = Build();

    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.path, m_paths.debugFolder + "p.qb");
    EXPECT_TRUE(fs::is_regular_file(result.path));
    EXPECT_EQ(output.lines,
              (std::vector<std::string>{"<clear>", "开始打包脚本", "开始打包脚本,请稍等...",
                                        "打包脚本完成", "打包完成"}));
    EXPECT_FALSE(fs::exists(m_paths.workFolder));
}

TEST_F(PublishTest, CompileErrorFailsWithoutReasonBeforeAnyTool) {
    m_options.projectFile = MakeProject("local x = = 1\n");
    OutputCapture output(/*markClears=*/true);
    PublishResult result = Build();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.reason, "");
    EXPECT_EQ(PublishResultMessage(result), "打包失败");
    EXPECT_EQ(m_compileLog.Lines(),
              (std::vector<std::string>{"1:main.lua: unexpected symbol near '='"}));
    EXPECT_EQ(output.lines.back(), "打包脚本失败,错误码:5");
    EXPECT_FALSE(fs::exists(m_paths.workFolder));
}

TEST(PublishOptionsTest, NamesAreNeededOnlyForAnApk) {
    struct Case {
        int type;
        const char* name;
        const char* package;
        const char* message;
    };
    const Case cases[] = {
        {kPublishApk, "", "com.a", "应用名称和包名不能为空"},
        {kPublishApk, "a", "", "应用名称和包名不能为空"},
        {kPublishApk, "a", "com.a", ""},
        {kPublishScript, "", "", ""},
        {kPublishScript, "", "com", ""},
    };
    for (const Case& c : cases) {
        PublishOptions options;
        options.type = c.type;
        options.appName = c.name;
        options.packageName = c.package;
        EXPECT_EQ(CheckPublishOptions(options), c.message) << c.type << c.name << c.package;
    }
    PublishResult failed;
    failed.reason = "E: broken\n";
    EXPECT_EQ(PublishResultMessage(failed), "打包失败:E: broken\n");
}

// Package names as Android installs them: two or more parts, each an ASCII letter and then
// letters, digits or underscores.
TEST(PublishOptionsTest, PackageNamesAndVersionsAreCheckedForAnApk) {
    struct Case {
        const char* package;
        int version;
        const char* message;
    };
    const Case cases[] = {
        {"com.tq.hello", 1, ""},
        {"A.b_2.C3", kMaxApkVersion, ""},
        {"com", 1, kPublishBadPackage},
        {"com a b", 1, kPublishBadPackage},
        {"中文.包", 1, kPublishBadPackage},
        {"com..a", 1, kPublishBadPackage},
        {"com.a.", 1, kPublishBadPackage},
        {".com.a", 1, kPublishBadPackage},
        {"com.1a", 1, kPublishBadPackage},
        {"com._a", 1, kPublishBadPackage},
        {"com.a-b", 1, kPublishBadPackage},
        {"com.a$b", 1, kPublishBadPackage},
        {"com.tq.hello", 0, kPublishBadVersion},
        {"com.tq.hello", -3, kPublishBadVersion},
        {"com.tq.hello", kMaxApkVersion + 1, kPublishBadVersion},
    };
    for (const Case& c : cases) {
        PublishOptions options;
        options.packageName = c.package;
        options.version = c.version;
        EXPECT_EQ(CheckPublishOptions(options), c.message) << c.package << " " << c.version;
    }
}

// A field the build cannot use stops it before the packer or any tool runs, even when the
// dialog's check was passed by.
TEST_F(PublishTest, BadFieldsStopTheBuildBeforeAnyTool) {
    m_options.packageName = "com a b";
    OutputCapture output(/*markClears=*/true);
    PublishResult result = Build();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.reason, kPublishBadPackage);
    EXPECT_TRUE(output.lines.empty());
    EXPECT_FALSE(fs::exists(m_paths.workFolder));
    EXPECT_FALSE(fs::exists(m_paths.debugFolder + "p.qb"));
}

// Names with the resource compiler's special characters reach the package as typed.
TEST_F(PublishTest, AnyApplicationNameReachesThePackageAsTyped) {
    m_options.appName = "@Tom's \"A&B\" <x>  50% \\ ";
    ScopedEnv locale("LC_ALL", "C");
    PublishResult result = Build();
    ASSERT_TRUE(result.success) << result.reason;
    bool ok = false;
    std::string badging = RunSdkTool("aapt", {"dump", "badging", result.path}, &ok);
    EXPECT_TRUE(ok) << badging;
    // aapt shows quotes and backslashes escaped.
    EXPECT_NE(badging.find("\napplication-label:'@Tom's \\\"A&B\\\" <x>  50% \\\\ '\n"),
              std::string::npos)
        << badging;
}

TEST_F(PublishTest, FailingStepsEndWithTheirTexts) {
    const std::string realJava = kProgramDir + "jre/bin/java";
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::function<std::string()> reason;
        bool exact;            // else the reason holds this text of the tool's
        const char* logFormat; // null: no failure line
    };
    const Case cases[] = {
        {"broken template",
         [&] {
             m_paths.templateApk = (m_root / "坏 app.apk").string();
             WriteFileBytes(m_paths.templateApk, "not a package");
         },
         [] { return std::string("zip END header not found"); }, false, kPublishUnpackFailed},
        {"no Java runtime", [&] { m_paths.jreFolder = (m_root / "no jre").string(); },
         [] { return std::string(); }, true, kPublishUnpackFailed},
        {"work folder cannot be made",
         [&] {
             WriteFileBytes(m_root / "file", "x");
             m_paths.workFolder = (m_root / "file" / "tmp").string();
         },
         [&] { return kPublishCannotMakeFolder + Work("app"); }, true, kPublishUnpackFailed},
        {"template without a manifest",
         [&] {
             std::string apk = (m_root / "bad.apk").string();
             ZipHandle* zip = ZipCreateFile(apk);
             ZipAddBuffer(zip, "assets/a.txt", "a", 1);
             ZipClose(zip);
             m_paths.templateApk = apk;
         },
         [&] { return kPublishCannotRead + Work("app/AndroidManifest.xml"); }, true,
         kPublishRepackFailed},
        {"repacking tool exits non-zero",
         [&] {
             m_paths.programFolder = FakeProgramFolder();
             fs::remove(m_paths.programFolder + "tools/apkpkg.jar");
             fs::create_symlink(fs::canonical(kProgramDir + "tools/signapk.jar"),
                                m_paths.programFolder + "tools/apkpkg.jar");
         },
         // signapk takes "b" for its certificate
         [] { return std::string("FileNotFoundException: b ("); }, false, kPublishRepackFailed},
        {"broken key",
         [&] {
             m_paths.programFolder = FakeProgramFolder();
             fs::remove(m_paths.programFolder + "tools/my_private.pk8");
             WriteFileBytes(m_paths.programFolder + "tools/my_private.pk8", "not a key");
         },
         [] { return std::string("SignApk.readPrivateKey"); }, false, nullptr},
        {"half a signing key: kept as it is",
         [&] {
             m_paths.keyFolder = (m_root / "密钥").string() + "/";
             WriteFileBytes(m_paths.keyFolder + "my.x509.pem", "a certificate of one's own");
         },
         [&] { return kSigningKeyHalf + m_paths.keyFolder; }, true, nullptr},
        {"signing tool succeeds without writing the package",
         [&] {
             m_paths.jreFolder = FakeJre("case \"$2\" in *signapk.jar) exit 0;; esac\nexec '" +
                                         realJava + "' \"$@\"");
         },
         [&] { return kPublishNotProduced + Work("signed.apk"); }, true, nullptr},
        {"unpacking tool hangs",
         [&] {
             m_paths.jreFolder = FakeJre("echo started; exec sleep 30");
             m_paths.toolTimeLimitMs = 300;
         },
         [] { return std::string("started\n") + kToolTimedOut; }, true, kPublishUnpackFailed},
        {"the tool's environment: runtime first in PATH, UTF-8 names, the cache's data folder",
         [&] { m_paths.jreFolder = FakeJre("echo \"$PATH|$LC_ALL|$XDG_DATA_HOME\"; exit 3"); },
         [&] {
             return m_paths.jreFolder + "/bin:" + m_paths.jreFolder +
                    "/lib:" + std::getenv("PATH") + "|C.UTF-8|" + (m_root / "数据").string() + "\n";
         },
         true, kPublishUnpackFailed},
    };
    const PublishPaths original = m_paths;
    const std::string processPath = std::getenv("PATH");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_paths = original;
        fs::remove_all(m_root / "prog");
        fs::remove_all(m_root / "fake jre");
        c.setUp();
        OutputCapture output(/*markClears=*/true);
        PublishResult result = Build();
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.path, "");
        if (c.exact)
            EXPECT_EQ(result.reason, c.reason());
        else
            EXPECT_NE(result.reason.find(c.reason()), std::string::npos) << result.reason;
        EXPECT_EQ(PublishResultMessage(result),
                  result.reason.empty() ? "打包失败" : "打包失败:" + result.reason);
        std::string expectedLast = c.logFormat ? c.logFormat : "开始封装新apk包，请稍等...";
        if (c.logFormat)
            expectedLast.replace(expectedLast.find("%s"), 2, result.reason);
        ASSERT_FALSE(output.lines.empty());
        EXPECT_EQ(output.lines.back(), expectedLast);
        EXPECT_FALSE(fs::exists(Work("signed.apk")));
        EXPECT_EQ(std::getenv("PATH"), processPath);
    }
}

// The signing key lives in the key folder (the user's own when the program is installed): made
// there once when missing, kept afterwards, and never completed when one half is there.
TEST_F(PublishTest, SigningKeyIsMadeOnceInTheKeyFolder) {
    m_paths.keyFolder = (m_root / "数据" / "tools").string() + "/";
    const std::string certificate = m_paths.keyFolder + "my.x509.pem";
    const std::string key = m_paths.keyFolder + "my_private.pk8";
    ASSERT_EQ(EnsureSigningKey(m_paths), "");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_paths.keyFolder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"my.x509.pem", "my_private.pk8"}));
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The certificate is the private key's, for "CN=Quobin".
    FILE* pem = std::fopen(certificate.c_str(), "r");
    ASSERT_NE(pem, nullptr);
    X509* x509 = PEM_read_X509(pem, nullptr, nullptr, nullptr);
    std::fclose(pem);
    ASSERT_NE(x509, nullptr);
    std::string der = ReadFileBytes(key);
    const unsigned char* at = reinterpret_cast<const unsigned char*>(der.data());
    EVP_PKEY* pkey = d2i_AutoPrivateKey(nullptr, &at, static_cast<long>(der.size()));
    ASSERT_NE(pkey, nullptr);
    EXPECT_EQ(X509_check_private_key(x509, pkey), 1);
    char subject[256];
    X509_NAME_oneline(X509_get_subject_name(x509), subject, sizeof subject);
    EXPECT_STREQ(subject, "/CN=Quobin");
    EVP_PKEY_free(pkey);
    X509_free(x509);
    std::vector<std::string> sign = ApkSignArgs(m_paths);
    ASSERT_EQ(sign.size(), 6u);
    EXPECT_EQ(sign[2], certificate);
    EXPECT_EQ(sign[3], key);

    // Kept: a second call changes nothing.
    const std::string madeCertificate = ReadFileBytes(certificate), madeKey = ReadFileBytes(key);
    ASSERT_EQ(EnsureSigningKey(m_paths), "");
    EXPECT_EQ(ReadFileBytes(certificate), madeCertificate);
    EXPECT_EQ(ReadFileBytes(key), madeKey);

    // With only one half the folder is left alone.
    fs::remove(certificate);
    EXPECT_EQ(EnsureSigningKey(m_paths), kSigningKeyHalf + m_paths.keyFolder);
    EXPECT_FALSE(fs::exists(certificate));
    EXPECT_EQ(ReadFileBytes(key), madeKey);

    // Without openssl, or without a folder to put it in, nothing is made and the reason names
    // the folder.
    const std::string processPath = std::getenv("PATH");
    PublishPaths noOpenssl = m_paths;
    noOpenssl.keyFolder = (m_root / "无 openssl").string() + "/";
    setenv("PATH", (m_root / "empty").c_str(), 1);
    std::string reason = EnsureSigningKey(noOpenssl);
    setenv("PATH", processPath.c_str(), 1);
    EXPECT_EQ(reason.rfind(kSigningKeyFailed + noOpenssl.keyFolder + "\n", 0), 0u) << reason;
    EXPECT_TRUE(fs::is_empty(noOpenssl.keyFolder));
    WriteFileBytes(m_root / "a file", "x");
    PublishPaths underFile = m_paths;
    underFile.keyFolder = (m_root / "a file" / "tools").string() + "/";
    EXPECT_EQ(EnsureSigningKey(underFile), kSigningKeyFailed + underFile.keyFolder);
}

} // namespace

namespace {

struct RecordingListener final : IScriptEvent {
    std::vector<std::string> lines;
    void OnScriptLog(int line, const char* file, const char* text, const char* base) override {
        lines.push_back(std::to_string(line) + "|" + file + "|" + text + "|" + base);
    }
    void OnScriptEnd() override {}
    void OnDeviceLost() override {}
};

TEST(PublishDialogCoreTest, CompileErrorsReachTheListenerWithTheProjectFolder) {
    RecordingListener listener;
    PublishCompileLog log(&listener, "/home/u/项目/p.kdproj");
    log.Log(3, "sub\\a.lua", " oops");
    EXPECT_EQ(listener.lines, (std::vector<std::string>{"3|sub\\a.lua| oops|/home/u/项目/"}));
    PublishCompileLog silent(nullptr, "/x/p.kdproj");
    silent.Log(1, "a.lua", " ignored"); // no listener: nothing happens
}

TEST(PublishDialogCoreTest, ProgressCreepsTowardsItsTarget) {
    PublishProgress progress;
    PublishProgressSink sink(&progress);
    int bar = -1;
    EXPECT_FALSE(progress.Tick(&bar));
    sink.OnProgressTarget(2, true);
    std::vector<int> shown;
    while (progress.Tick(&bar))
        shown.push_back(bar);
    EXPECT_EQ(shown, (std::vector<int>{0, 1}));
    sink.OnProgressTarget(3, false);
    ASSERT_TRUE(progress.Tick(&bar));
    EXPECT_EQ(bar, 2);
    EXPECT_FALSE(progress.Tick(&bar));
    sink.OnProgressTarget(10, true);
    ASSERT_TRUE(progress.Tick(&bar));
    EXPECT_EQ(bar, 0);
    progress.Reset();
    EXPECT_FALSE(progress.Tick(&bar));
}

} // namespace
