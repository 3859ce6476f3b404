#include "project/core/publish_build.h"

#include "app/core/output_log.h"
#include "app/core/script_event.h"
#include "project/core/apk_tools.h"
#include "tests/support/test_support.h"
#include "zip/zip.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

const std::string kProgramDir = std::string(QUOBIN_PROGRAM_DIR) + "/";

struct RecordingLog final : ILog {
    std::vector<std::string> entries;
    void Log(int line, const char* file, const char* text) override {
        entries.push_back(std::to_string(line) + ":" + file + ":" + text);
    }
};

// The output pane's lines, with "<clear>" where the log was emptied.
class OutputCapture {
public:
    OutputCapture() {
        SetOutputSink({[this](const OutputRecord& r) { Add(r.text); }, [this] { Add("<clear>"); }});
    }
    ~OutputCapture() { SetOutputSink({}); }
    std::vector<std::string> lines;

private:
    void Add(const std::string& line) {
        std::lock_guard<std::mutex> guard(lock_);
        lines.push_back(line);
    }
    std::mutex lock_;
};

struct ProgressSink final : PublishSink {
    std::vector<std::string> steps;
    void OnProgressTarget(int target, bool restart) override {
        steps.push_back(std::to_string(target) + (restart ? " restart" : ""));
    }
};

using Entries = std::map<std::string, std::string>;
using EntryNames = std::vector<std::string>;

Entries ReadArchive(const std::string& path, EntryNames* order = nullptr) {
    Entries entries;
    ZipHandle* zip = UnzipOpen(path);
    if (!zip)
        return entries;
    ZipEntry entry;
    UnzipGetItem(zip, -1, &entry);
    int count = entry.index;
    for (int i = 0; i < count; ++i) {
        UnzipGetItem(zip, i, &entry);
        if (entry.attr & ZipAttrDirectory)
            continue;
        std::string data(entry.unc_size, '\0');
        if (!data.empty()) {
            EXPECT_EQ(UnzipItem(zip, i, data.data(), entry.unc_size), ZipOk) << entry.name;
        }
        entries[entry.name] = data;
        if (order)
            order->push_back(entry.name);
    }
    UnzipClose(zip);
    return entries;
}

std::string Sha256Base64(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    unsigned char text[64];
    int n = EVP_EncodeBlock(text, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<char*>(text), static_cast<size_t>(n));
}

bool VerifyWithCertificate(const std::string& certPath, const std::string& data,
                           const std::string& signature) {
    FILE* file = std::fopen(certPath.c_str(), "r");
    if (!file)
        return false;
    X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!cert)
        return false;
    EVP_PKEY* key = X509_get_pubkey(cert);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = key && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
              EVP_DigestVerify(
                  ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                  reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    X509_free(cert);
    return ok;
}

// "Name" -> "SHA-256-Digest" of every section after the main one.
std::map<std::string, std::string> ManifestDigests(const std::string& manifest) {
    std::map<std::string, std::string> digests;
    size_t at = manifest.find("\r\n\r\n");
    while (at != std::string::npos) {
        size_t start = at + 4, end = manifest.find("\r\n\r\n", start);
        if (end == std::string::npos)
            break;
        std::string section = manifest.substr(start, end - start);
        const std::string nameKey = "Name: ", digestKey = "\r\nSHA-256-Digest: ";
        size_t digest = section.find(digestKey);
        if (section.rfind(nameKey, 0) == 0 && digest != std::string::npos)
            digests[section.substr(nameKey.size(), digest - nameKey.size())] =
                section.substr(digest + digestKey.size());
        at = end;
    }
    return digests;
}

LauncherIcon TwoByTwoIcon() {
    LauncherIcon icon;
    icon.width = 2;
    icon.height = 2;
    icon.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 0};
    return icon;
}

class PublishTest : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kProgramDir + "tools/signapk.jar") ||
            !fs::exists(kProgramDir + "apk/app.apk"))
            GTEST_SKIP() << "the Java tools were not built";
        root_ = dir_ / "work space 'q\"";
        paths_.programFolder = kProgramDir;
        paths_.jreFolder = kProgramDir + "jre";
        paths_.templateApk = kProgramDir + "apk/app.apk";
        paths_.workFolder = (root_ / "tmp").string();
        paths_.frameworkCache = (root_ / "cache" / "apktool" / "framework" / "1.apk").string();
        paths_.debugFolder = (root_ / "dbg").string() + "/";
        fs::create_directories(paths_.debugFolder);
        options_.projectFile = MakeProject("return 1\n");
    }

    std::string MakeProject(const std::string& script) {
        fs::path project = root_ / "项目";
        WriteFileBytes(project / "p.kdproj", "<kdproj projname=\"p\"><lua entry=\"main.lua\"/>"
                                             "<rc entry=\"\"/><ui entry=\"\"/></kdproj>");
        WriteFileBytes(project / "脚本" / "main.lua", script);
        return (project / "p.kdproj").string();
    }

    PublishResult Build() {
        testing::internal::CaptureStderr();
        PublishResult result = RunPublishBuild(options_, paths_, &compileLog_, &progress_);
        testing::internal::GetCapturedStderr();
        return result;
    }

    std::string Work(const std::string& name) const { return paths_.workFolder + "/" + name; }

    // A program folder whose tools are the real ones, except those the test replaces.
    std::string FakeProgramFolder() {
        fs::path folder = root_ / "prog";
        fs::create_directories(folder / "tools");
        for (const char* name :
             {"apkunpkg.jar", "apkpkg.jar", "signapk.jar", "my.x509.pem", "my_private.pk8"})
            fs::create_symlink(kProgramDir + "tools/" + name, folder / "tools" / name);
        return folder.string() + "/";
    }

    // A runtime whose "bin/java" is a shell script.
    std::string FakeJre(const std::string& body) {
        fs::path jre = root_ / "fake jre";
        std::string java = (jre / "bin" / "java").string();
        WriteFileBytes(java, "#!/bin/sh\n" + body + "\n");
        ::chmod(java.c_str(), 0755);
        return jre.string();
    }

    TempDir dir_;
    fs::path root_;
    PublishPaths paths_;
    PublishOptions options_;
    RecordingLog compileLog_;
    ProgressSink progress_;
};

TEST_F(PublishTest, ApkBuildPatchesTheTemplateAndSignsIt) {
    options_.appName = "你好 & <app>";
    options_.packageName = "com.example.quobin";
    options_.version = 42;
    options_.updateUrl = "http://update.example.invalid/check?x=1";
    options_.icon = TwoByTwoIcon();
    WriteFileBytes(paths_.frameworkCache, "stale framework");
    OutputCapture output;

    PublishResult result = Build();

    ASSERT_TRUE(result.success) << result.reason;
    EXPECT_EQ(result.path, Work("signed.apk"));
    EXPECT_EQ(PublishResultMessage(result), "打包成功");
    EXPECT_EQ(output.lines,
              (std::vector<std::string>{"<clear>", "开始打包apk", "开始打包脚本,请稍等...",
                                        "打包脚本完成", "开始解压模板apk包，请稍等...",
                                        "开始封装新apk包，请稍等...", "打包完成"}));
    EXPECT_EQ(progress_.steps, (std::vector<std::string>{"10 restart", "50", "90"}));
    EXPECT_FALSE(fs::exists(paths_.frameworkCache));
    EXPECT_FALSE(fs::exists(Work("app.apk")));
    EXPECT_FALSE(fs::exists(Work("app")));

    EntryNames order;
    Entries apk = ReadArchive(result.path, &order);
    EXPECT_EQ(apk["AndroidManifest.xml"],
              "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
              "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" "
              "package=\"com.example.quobin\" platformBuildVersionCode=\"28\" "
              "platformBuildVersionName=\"9\">\n"
              "    <uses-permission android:name=\"android.permission.INTERNET\"/>\n"
              "    <application android:icon=\"@mipmap/ic_launcher\" "
              "android:label=\"@string/app_name\">\n"
              "        <activity android:name=\"com.tq.demo.MainActivity\">\n"
              "            <intent-filter>\n"
              "                <action android:name=\"android.intent.action.MAIN\"/>\n"
              "                <category android:name=\"android.intent.category.LAUNCHER\"/>\n"
              "            </intent-filter>\n"
              "        </activity>\n"
              "        <provider android:authorities=\"com.example.quobin.fileprovider\" "
              "android:exported=\"false\" android:name=\"androidx.core.content.FileProvider\"/>\n"
              "        <service android:name=\"com.tq.demo.ScriptService\"/>\n"
              "        <provider android:authorities=\"com.example.quobin.script;"
              "com.example.quobin.log\" android:name=\"com.tq.demo.ScriptProvider\"/>\n"
              "    </application>\n"
              "</manifest>\n");
    EXPECT_EQ(
        apk["res/values/strings.xml"],
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<resources>\n"
        "    <string name=\"app_name\">你好 &amp; &lt;app&gt;</string>\n"
        "    <string name=\"apk_verInt\">42</string>\n"
        "    <string name=\"apk_update_url\">http://update.example.invalid/check?x=1</string>\n"
        "    <string name=\"apk_script\">script.qb</string>\n"
        "</resources>\n");
    std::string icon;
    ASSERT_TRUE(EncodeIconPng(options_.icon, &icon));
    for (const char* name : kLauncherIconFiles)
        EXPECT_EQ(apk[name], icon) << name;
    EXPECT_EQ(apk["assets/script.qb"], ReadFileBytes(paths_.debugFolder + "p.qb"));
    EXPECT_FALSE(apk["assets/script.qb"].empty());
    EXPECT_EQ(apk["assets/README.txt"], ReadArchive(paths_.templateApk)["assets/README.txt"]);

    // The signature: a digest per entry, the manifest's digest, and an RSA signature over that.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(EntryNames(order.begin(), order.begin() + 3),
              (EntryNames{"META-INF/MANIFEST.MF", "META-INF/CERT.SF", "META-INF/CERT.SIG"}));
    std::map<std::string, std::string> expected;
    for (const auto& [name, bytes] : apk)
        if (name.rfind("META-INF/", 0) != 0)
            expected[name] = Sha256Base64(bytes);
    EXPECT_EQ(expected.size(), 8u);
    EXPECT_EQ(ManifestDigests(apk["META-INF/MANIFEST.MF"]), expected);
    std::string sf = apk["META-INF/CERT.SF"];
    EXPECT_NE(sf.find("\r\nSHA-256-Digest-Manifest: " + Sha256Base64(apk["META-INF/MANIFEST.MF"]) +
                      "\r\n"),
              std::string::npos)
        << sf;
    EXPECT_TRUE(
        VerifyWithCertificate(kProgramDir + "tools/my.x509.pem", sf, apk["META-INF/CERT.SIG"]));
    EXPECT_TRUE(compileLog_.entries.empty());
}

TEST_F(PublishTest, WithoutIconOrAddressTheTemplatesOwnStay) {
    WriteFileBytes(Work("signed.apk"), "a package of an earlier build");
    WriteFileBytes(Work("app/stale.txt"), "left by an earlier build");
    OutputCapture output;
    PublishResult result = Build();
    ASSERT_TRUE(result.success) << result.reason;

    Entries apk = ReadArchive(result.path);
    Entries original = ReadArchive(paths_.templateApk);
    for (const char* name : kLauncherIconFiles) {
        EXPECT_FALSE(original[name].empty()) << name;
        EXPECT_EQ(apk[name], original[name]) << name;
    }
    EXPECT_NE(apk["res/values/strings.xml"].find(
                  "<string name=\"apk_update_url\">http://update.example.invalid/check</string>"),
              std::string::npos);
    EXPECT_NE(apk["res/values/strings.xml"].find("<string name=\"app_name\">hello</string>"),
              std::string::npos);
    EXPECT_EQ(apk.count("stale.txt"), 0u);
}

TEST_F(PublishTest, ScriptBuildNeedsNoNamesAndEndsWithThePackedScript) {
    options_.type = kPublishScript;
    options_.appName.clear();
    options_.packageName.clear();
    EXPECT_EQ(CheckPublishOptions(options_), "");
    OutputCapture output;

    PublishResult result = Build();

    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.path, paths_.debugFolder + "p.qb");
    EXPECT_TRUE(fs::is_regular_file(result.path));
    EXPECT_EQ(output.lines,
              (std::vector<std::string>{"<clear>", "开始打包脚本", "开始打包脚本,请稍等...",
                                        "打包脚本完成", "打包完成"}));
    EXPECT_FALSE(fs::exists(paths_.workFolder));
}

TEST_F(PublishTest, CompileErrorFailsWithoutReasonBeforeAnyTool) {
    options_.projectFile = MakeProject("local x = = 1\n");
    OutputCapture output;
    PublishResult result = Build();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.reason, "");
    EXPECT_EQ(PublishResultMessage(result), "打包失败");
    EXPECT_EQ(compileLog_.entries,
              (std::vector<std::string>{"1:main.lua: unexpected symbol near '='"}));
    EXPECT_EQ(output.lines.back(), "打包脚本失败,错误码:5");
    EXPECT_FALSE(fs::exists(paths_.workFolder));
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

TEST_F(PublishTest, FailingStepsEndWithTheirTexts) {
    const std::string realJava = kProgramDir + "jre/bin/java";
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::function<std::string()> reason;
        const char* logFormat; // null: no failure line
    };
    const Case cases[] = {
        {"missing template", [&] { paths_.templateApk = (root_ / "none" / "app.apk").string(); },
         [&] { return "E: cannot read package " + paths_.templateApk + "\n"; },
         kPublishUnpackFailed},
        {"no Java runtime", [&] { paths_.jreFolder = (root_ / "no jre").string(); },
         [] { return std::string(); }, kPublishUnpackFailed},
        {"work folder cannot be made",
         [&] {
             WriteFileBytes(root_ / "file", "x");
             paths_.workFolder = (root_ / "file" / "tmp").string();
         },
         [&] { return kPublishCannotMakeFolder + Work("app"); }, kPublishUnpackFailed},
        {"template without a manifest",
         [&] {
             std::string apk = (root_ / "bad.apk").string();
             ZipHandle* zip = ZipCreateFile(apk);
             ZipAddBuffer(zip, "res/values/strings.xml", "<resources/>", 12);
             ZipClose(zip);
             paths_.templateApk = apk;
         },
         [&] { return kPublishCannotRead + Work("app/AndroidManifest.xml"); },
         kPublishRepackFailed},
        {"repacking tool exits non-zero",
         [&] {
             paths_.programFolder = FakeProgramFolder();
             fs::remove(paths_.programFolder + "tools/apkpkg.jar");
             fs::copy_file(kProgramDir + "tools/apkunpkg.jar",
                           paths_.programFolder + "tools/apkpkg.jar");
         },
         [] { return std::string("usage: apkunpkg [-f] d APK -o FOLDER\n"); },
         kPublishRepackFailed},
        {"signing tool exits non-zero",
         [&] {
             paths_.programFolder = FakeProgramFolder();
             fs::remove(paths_.programFolder + "tools/my_private.pk8");
         },
         [&] { return "E: " + paths_.programFolder + "tools/my_private.pk8\n"; }, nullptr},
        {"signing tool succeeds without writing the package",
         [&] {
             paths_.jreFolder = FakeJre("case \"$2\" in *signapk.jar) exit 0;; esac\nexec '" +
                                        realJava + "' \"$@\"");
         },
         [&] { return kPublishNotProduced + Work("signed.apk"); }, nullptr},
        {"unpacking tool hangs",
         [&] {
             paths_.jreFolder = FakeJre("echo started; exec sleep 30");
             paths_.toolTimeLimitMs = 300;
         },
         [] { return std::string("started\n") + kToolTimedOut; }, kPublishUnpackFailed},
        {"the tool's PATH starts with the runtime",
         [&] { paths_.jreFolder = FakeJre("echo \"$PATH\"; exit 3"); },
         [&] {
             return paths_.jreFolder + "/bin:" + paths_.jreFolder + "/lib:" + std::getenv("PATH") +
                    "\n";
         },
         kPublishUnpackFailed},
    };
    const PublishPaths original = paths_;
    const std::string processPath = std::getenv("PATH");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paths_ = original;
        fs::remove_all(root_ / "prog");
        fs::remove_all(root_ / "fake jre");
        c.setUp();
        OutputCapture output;
        PublishResult result = Build();
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.path, "");
        EXPECT_EQ(result.reason, c.reason());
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
