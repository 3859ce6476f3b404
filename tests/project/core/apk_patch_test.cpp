#include "project/core/apk_patch.h"

#include "project/core/apk_icon.h"
#include "tests/project/core/archive_entries.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

TEST(ApkPatchTest, ManifestGetsThePackageAndVersionInItsRootAndProviders) {
    TempDir dir;
    fs::path file = dir / "AndroidManifest.xml";
    WriteFileBytes(file, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                         "<manifest package=\"com.tq.demo\" android:versionCode=\"1\">\n"
                         "<service android:authorities=\"com.tq.demo.before\"/>\n"
                         "<application>\n"
                         "<activity android:authorities=\"com.tq.demo.first\"/>\n"
                         "<provider android:authorities=\"com.tq.demo.files\"/>\n"
                         "<service android:authorities=\"x;com.tq.demo;com.tq.demo.log\"/>\n"
                         "<provider android:authorities=\"other\"/>\n"
                         "<provider/>\n"
                         "</application>\n"
                         "</manifest>\n");
    ASSERT_EQ(PatchManifest(file.string(), "com.a.b", 7), ApkPatchResult::kPatched);
    // Elements before the first provider stay; every element from it on is patched.
    EXPECT_EQ(ReadFileBytes(file),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<manifest package=\"com.a.b\" android:versionCode=\"7\" "
              "android:versionName=\"7\">\n"
              "    <service android:authorities=\"com.tq.demo.before\"/>\n"
              "    <application>\n"
              "        <activity android:authorities=\"com.tq.demo.first\"/>\n"
              "        <provider android:authorities=\"com.a.b.files\"/>\n"
              "        <service android:authorities=\"x;com.a.b;com.a.b.log\"/>\n"
              "        <provider android:authorities=\"other\"/>\n"
              "        <provider/>\n"
              "    </application>\n"
              "</manifest>\n");
}

TEST(ApkPatchTest, StringsGetNameVersionAndAddress) {
    struct Case {
        const char* what;
        std::string url;
        int version;
        const char* expectedUrl;
        const char* expectedVersion;
    };
    const Case cases[] = {
        {"address given", "http://h.invalid/u?a=1&b=2", 7, "http://h.invalid/u?a=1&amp;b=2", "7"},
        {"empty address keeps the template's", "", -3, "http://old.invalid/", "-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::path file = dir / "strings.xml";
        WriteFileBytes(file, "<resources>\n"
                             "<bool name=\"app_name\">not a string before the first</bool>\n"
                             "<string name=\"app_name\">demo</string>\n"
                             "<integer name=\"apk_verInt\">0</integer>\n"
                             "<string name=\"apk_update_url\">http://old.invalid/</string>\n"
                             "<string>unnamed</string>\n"
                             "</resources>\n");
        ASSERT_EQ(PatchStrings(file.string(), "你好 <&>", c.version, c.url),
                  ApkPatchResult::kPatched);
        EXPECT_EQ(ReadFileBytes(file),
                  std::string("<resources>\n"
                              "    <bool name=\"app_name\">not a string before the first</bool>\n"
                              "    <string name=\"app_name\">你好 &lt;&amp;&gt;</string>\n"
                              "    <integer name=\"apk_verInt\">") +
                      c.expectedVersion +
                      "</integer>\n"
                      "    <string name=\"apk_update_url\">" +
                      c.expectedUrl +
                      "</string>\n"
                      "    <string>unnamed</string>\n"
                      "</resources>\n");
    }
}

TEST(ApkPatchTest, StringsAreEscapedForTheResourceCompiler) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        {"Tom's app", "Tom\\'s app"},
        {"A&B <x> \"q\"", "A&B <x> \\\"q\\\""},
        {"back\\slash", "back\\\\slash"},
        {"@string/x", "\\@string/x"},
        {"?attr", "\\?attr"},
        {"a@b?c", "a@b?c"},
        {" two  spaces ", "\\u0020two \\u0020spaces\\u0020"},
        {"line\nnext\ttab", "line\\nnext\\ttab"},
        {"你好 世界", "你好 世界"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeAndroidString(c.text), c.escaped) << c.text;

    TempDir dir;
    fs::path file = dir / "strings.xml";
    WriteFileBytes(file, "<resources><string name=\"app_name\">x</string>"
                         "<string name=\"apk_update_url\">u</string></resources>");
    ASSERT_EQ(PatchStrings(file.string(), "Tom's 50%", 1, "http://h.invalid/?a='1'"),
              ApkPatchResult::kPatched);
    EXPECT_EQ(ReadFileBytes(file),
              "<resources>\n"
              "    <string name=\"app_name\" formatted=\"false\">Tom\\'s 50%</string>\n"
              "    <string name=\"apk_update_url\">http://h.invalid/?a=\\'1\\'</string>\n"
              "</resources>\n");
}

TEST(ApkPatchTest, UnreadableFilesAreReportedAndLeftAlone) {
    TempDir dir;
    const std::pair<const char*, const char*> files[] = {
        {"missing.xml", nullptr},
        {"broken.xml", "<manifest"},
        {"empty.xml", ""},
        {"no-root.xml", "<?xml version=\"1.0\"?>"}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        fs::path file = dir / name;
        if (bytes)
            WriteFileBytes(file, bytes);
        EXPECT_EQ(PatchManifest(file.string(), "a.b", 1), ApkPatchResult::kUnreadable);
        EXPECT_EQ(PatchStrings(file.string(), "n", 1, "u"), ApkPatchResult::kUnreadable);
        EXPECT_EQ(fs::exists(file), bytes != nullptr);
        if (bytes) {
            EXPECT_EQ(ReadFileBytes(file), bytes);
        }
    }
}

// Decodes a PNG into 8-bit RGBA.
bool DecodePng(const std::string& bytes, LauncherIcon* icon) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    icon->width = static_cast<int>(image.width);
    icon->height = static_cast<int>(image.height);
    icon->rgba.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, icon->rgba.data(), 0, nullptr) != 0;
}

LauncherIcon TestIcon(int width, int height) {
    LauncherIcon icon;
    icon.width = width;
    icon.height = height;
    for (int i = 0; i < width * height; ++i) {
        icon.rgba.push_back(static_cast<std::uint8_t>(i * 37));
        icon.rgba.push_back(static_cast<std::uint8_t>(255 - i));
        icon.rgba.push_back(static_cast<std::uint8_t>(i * 11));
        icon.rgba.push_back(static_cast<std::uint8_t>(i % 2 ? 128 : 255));
    }
    return icon;
}

TEST(ApkIconTest, IconIsWrittenUnscaledIntoEveryMipmapFolder) {
    TempDir dir;
    LauncherIcon icon = TestIcon(5, 3);
    WriteFileBytes(dir / kLauncherIconFiles[1], "old icon");
    std::string failed;
    ASSERT_TRUE(WriteLauncherIcons(icon, dir.str(), &failed)) << failed;
    for (const char* name : kLauncherIconFiles) {
        SCOPED_TRACE(name);
        LauncherIcon decoded;
        ASSERT_TRUE(DecodePng(ReadFileBytes(dir / name), &decoded));
        EXPECT_EQ(decoded.width, 5);
        EXPECT_EQ(decoded.height, 3);
        EXPECT_EQ(decoded.rgba, icon.rgba);
    }
}

TEST(ApkIconTest, InvalidIconOrUnwritableFolderFails) {
    TempDir dir;
    LauncherIcon shortPixels = TestIcon(4, 4);
    shortPixels.rgba.pop_back();
    std::string png = "untouched", failed;
    EXPECT_FALSE(EncodeIconPng(shortPixels, &png));
    EXPECT_FALSE(EncodeIconPng(LauncherIcon(), &png));
    EXPECT_EQ(png, "untouched");
    EXPECT_FALSE(WriteLauncherIcons(shortPixels, dir.str(), &failed));
    EXPECT_EQ(failed, dir.str() + "/" + kLauncherIconFiles[0]);
    EXPECT_FALSE(fs::exists(dir / kLauncherIconFiles[0]));

    // A plain file where a mipmap folder belongs.
    WriteFileBytes(dir / "res" / "mipmap-xhdpi", "a file");
    EXPECT_FALSE(WriteLauncherIcons(TestIcon(2, 2), dir.str(), &failed));
    EXPECT_EQ(failed, dir.str() + "/" + kLauncherIconFiles[2]);
}

} // namespace

// The icon the dialog shows when the package keeps the template's: the largest launcher icon
// that fits, whatever the density folders are called.
TEST(ApkIconTest, TemplateIconIsTheLargestThatFits) {
    TempDir dir;
    std::string small, fits, large;
    ASSERT_TRUE(EncodeIconPng(TestIcon(4, 4), &small));
    ASSERT_TRUE(EncodeIconPng(TestIcon(9, 7), &fits));
    ASSERT_TRUE(EncodeIconPng(TestIcon(20, 20), &large));
    std::string apk = (dir / "app.apk").string();
    project_test::WritePackage(apk, {{"res/mipmap-mdpi-v4/ic_launcher.png", small},
                                     {"res/mipmap-xxxhdpi-v4/ic_launcher.png", large},
                                     {"res/drawable/ic_launcher.png", large},
                                     {"res/mipmap-hdpi-v4/ic_launcher.png", fits},
                                     {"res/mipmap-xhdpi-v4/ic_launcher.png", "not a png"}});
    LauncherIcon icon;
    ASSERT_TRUE(ReadTemplateIcon(apk, 10, &icon));
    EXPECT_EQ(icon.width, 9);
    EXPECT_EQ(icon.rgba, TestIcon(9, 7).rgba);
    EXPECT_FALSE(ReadTemplateIcon(apk, 3, &icon));
    EXPECT_FALSE(ReadTemplateIcon((dir / "missing.apk").string(), 10, &icon));
}
