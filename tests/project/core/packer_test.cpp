#include "project/core/packer.h"

#include "base/app_paths.h"
#include "base/gbk.h"
#include "base/output_log.h"
#include "project/core/luac.h"
#include "project/core/plugin_file.h"
#include "project/core/plugin_gen.h"
#include "protocol/chunk_scramble.h"
#include "tests/project/core/archive_entries.h"
#include "tests/project/core/capture_logs.h"
#include "tests/support/test_support.h"
#include "zip/zip.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::FixturePath;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

using project_test::OutputCapture;
using project_test::RecordingLog;

using Entries = std::vector<std::pair<std::string, std::string>>;

// Every entry of an archive, in order, read with our reader.
Entries ReadArchive(const std::string& path) {
    Entries entries;
    project_test::ForEachArchiveEntry(path, [&](const ZipEntry& item, std::string data) {
        entries.emplace_back(item.name, std::move(data));
    });
    return entries;
}

Entries ReadArchiveBytes(const std::string& bytes, const TempDir& dir) {
    WriteFileBytes(dir / "nested.zip", bytes);
    return ReadArchive((dir / "nested.zip").string());
}

// The entries with every resource package replaced by its entries' names and contents: a
// package is rewritten with the time of the pack, so only what it holds is the same twice.
Entries WithPackagesOpened(const Entries& entries, const TempDir& dir) {
    Entries opened;
    for (const auto& [name, data] : entries) {
        if (name.size() < 3 || name.compare(name.size() - 3, 3, ".rc") != 0) {
            opened.emplace_back(name, data);
            continue;
        }
        std::string held;
        for (const auto& [inner, bytes] : ReadArchiveBytes(data, dir))
            held += inner + '\n' + bytes + '\n';
        opened.emplace_back(name, held);
    }
    return opened;
}

// "name size crc" per entry as Python's zipfile reads the archive (it checks every CRC).
std::string ListWithPython(const std::string& archive, const TempDir& dir) {
    WriteFileBytes(dir / "list.py", "import sys, zipfile, zlib\n"
                                    "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                                    "    for i in z.infolist():\n"
                                    "        name = i.filename\n"
                                    "        if not i.flag_bits & 0x800:\n"
                                    "            name = name.encode('cp437').decode('utf-8')\n"
                                    "        data = z.read(i)\n"
                                    "        print(name, len(data), zlib.crc32(data))\n");
    std::string command = "python3 '" + (dir / "list.py").string() + "' '" + archive + "' 2>&1";
    return testing_support::CommandOutput(command);
}

std::string ListOurs(const Entries& entries) {
    std::string out;
    for (const auto& [name, data] : entries) {
        unsigned long crc = 0xFFFFFFFFul;
        for (unsigned char c : data) {
            crc ^= c;
            for (int k = 0; k < 8; ++k)
                crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320ul : crc >> 1;
        }
        out += name + " " + std::to_string(data.size()) + " " + std::to_string(crc ^ 0xFFFFFFFFul) +
               "\n";
    }
    return out;
}

void MakeResourcePackage(const std::string& path, const std::map<std::string, std::string>& files) {
    ZipHandle* zip = ZipCreateFile(path);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(ZipAddDirectory(zip, "res"), ZipOk);
    for (const auto& [utf8Name, data] : files)
        ASSERT_EQ(ZipAddBuffer(zip, Utf8ToGbk(utf8Name), data.data(), data.size()), ZipOk);
    ASSERT_EQ(ZipClose(zip), ZipOk);
}

const std::string kPluginCode = "\x1b\xbc-plugin-code-bytes";

// The fixture project, completed with what git cannot hold or what is built here: empty folders,
// resource packages and a plug-in file.
std::string MakeDemoProject(const TempDir& dir) {
    fs::path project = dir / "demo";
    fs::copy(FixturePath("project/fixtures/pack_demo"), project, fs::copy_options::recursive);
    fs::create_directories(project / "脚本" / "empty");
    fs::create_directories(project / "插件" / "armeabi-v7a");
    fs::create_directories(project / "资源");
    MakeResourcePackage((project / "资源" / "图片.rc").string(),
                        {{"res/图标.png", "PNG-bytes"}, {"res/说明.txt", "text"}});
    MakeResourcePackage((project / "资源" / "demo.rc").string(), {});
    WriteFileBytes(project / "插件" / "ocr.luae", FormatPluginFile("<symbol/>", kPluginCode));
    return (project / "demo.kdproj").string();
}

std::string Fixture(const std::string& relative) {
    return ReadFileBytes(FixturePath("project/fixtures/pack_demo/" + relative));
}

// What a pack of `archive` left in its folder: the archive itself, or a file it was being
// written into (the atomic writer's ".x.qb.XXXXXX", or a ".part").
std::vector<std::string> ArchiveLeftovers(const fs::path& folder, const std::string& archive) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& file : fs::directory_iterator(folder, ec)) {
        std::string name = file.path().filename().string();
        if (name == archive || name.rfind("." + archive + ".", 0) == 0 ||
            name.rfind(archive + ".", 0) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Names(const Entries& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.first);
    return names;
}

const std::vector<std::string> kDemoEntries = {
    "entry.json",   "脚本/sub/工具.lua", "脚本/demo.lua",      "资源/图片.rc",
    "资源/demo.rc", "界面/demo.ui",      "插件/x86/libocr.so", "插件/ocr.lua",
};

std::string RunLua(const std::string& chunk, const std::string& expression) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string result = "<load failed>";
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=chunk") == LUA_OK) {
        result = "<run failed>";
        if (lua_pcall(L, 0, 1, 0) == LUA_OK) {
            lua_setglobal(L, "M");
            if (luaL_dostring(L, ("return " + expression).c_str()) == LUA_OK)
                result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "<nil>";
        }
    }
    lua_close(L);
    return result;
}

} // namespace

TEST(PackerTest, PacksTheDemoProjectAsSourceText) {
    TempDir dir;
    std::string project = MakeDemoProject(dir);
    fs::create_directories(dir / "dbg");
    WriteFileBytes(dir / "dbg" / "demo.qb", "an old archive");
    RecordingLog log;
    OutputCapture output;
    std::string out;
    ASSERT_EQ(PackProjectIn((dir / "dbg").string(), &log, project, 0, &out), 0);
    EXPECT_EQ(out, (dir / "dbg" / "demo.qb").string());
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(output.lines, (std::vector<std::string>{"开始打包脚本,请稍等...", "打包脚本完成"}));

    Entries entries = ReadArchive(out);
    ASSERT_EQ(Names(entries), kDemoEntries);
    std::map<std::string, std::string> content(entries.begin(), entries.end());
    EXPECT_EQ(content["entry.json"],
              "{\"kd_entry\":\"脚本/demo.lua\",\"rc_entry\":\"资源/demo.rc\","
              "\"ui_entry\":\"界面/demo.ui\",\"plugin_entry\":\"插件\"}");
    EXPECT_EQ(content["脚本/demo.lua"], "-- 入口脚本\nlocal util = require(\"sub.工具\")\n"
                                        "print(\"你好, \" .. util.name())\n");
    EXPECT_EQ(content["脚本/sub/工具.lua"], GbkToUtf8(Fixture("脚本/sub/工具.lua")));
    EXPECT_EQ(content["界面/demo.ui"],
              "<Window title=\"演示\" width=\"600\"><Page title=\"设置\">"
              "<LinearLayout orientation=\"0\" align=\"center|top\"><TextView text=\"速度\"/>"
              "<EditText text=\"1\" inputtype=\"number\"/><ComboBox select=\"0\" id=\"speed\">"
              "<Option text=\"慢\"/><Option text=\"快\"/></ComboBox></LinearLayout>"
              "<Button text=\"开始\"/></Page></Window>");
    EXPECT_EQ(content["插件/x86/libocr.so"], Fixture("插件/x86/libocr.so"));
    EXPECT_EQ(content["插件/ocr.lua"], kPluginCode);

    // Resource packages: folder entries dropped, names in UTF-8, data as it was.
    Entries package = ReadArchiveBytes(content["资源/图片.rc"], dir);
    EXPECT_EQ(package, (Entries{{"res/图标.png", "PNG-bytes"}, {"res/说明.txt", "text"}}));
    EXPECT_TRUE(ReadArchiveBytes(content["资源/demo.rc"], dir).empty());

    // A second reader agrees on names, sizes and checksums.
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(ListWithPython(out, dir), ListOurs(entries));
}

TEST(PackerTest, StoresCompiledChunksDeterministically) {
    TempDir dir;
    std::string project = MakeDemoProject(dir);
    std::string out;
    ASSERT_EQ(PackProjectIn((dir / "dbg").string(), nullptr, project, 1, &out), 0);
    Entries first = ReadArchive(out);
    ASSERT_EQ(PackProjectIn((dir / "dbg").string(), nullptr, project, 1, &out), 0);
    Entries second = ReadArchive(out);
    ASSERT_EQ(Names(first), kDemoEntries);
    EXPECT_EQ(WithPackagesOpened(first, dir), WithPackagesOpened(second, dir));

    std::map<std::string, std::string> content(first.begin(), first.end());
    for (const char* name : {"脚本/demo.lua", "脚本/sub/工具.lua"}) {
        SCOPED_TRACE(name);
        std::string device = content[name];
        ASSERT_FALSE(device.empty());
        EXPECT_EQ(static_cast<uint8_t>(device[0]), 0x1B ^ kChunkMask);
        std::string plain = device, reason;
        UnscrambleChunkBytes(plain.data(), plain.size(), 0);
        EXPECT_EQ(ChunkSizeTWidth(plain), 4);
        EXPECT_TRUE(ValidateChunk(plain, &reason)) << reason;
    }
    std::string native, reason;
    ASSERT_TRUE(DecodeDeviceChunk(content["脚本/sub/工具.lua"], &native, &reason)) << reason;
    EXPECT_EQ(RunLua(native, "M.name()"), "世界");
    // Everything but the scripts is the same as in a source pack.
    ASSERT_EQ(PackProjectIn((dir / "dbg").string(), nullptr, project, 0, &out), 0);
    std::map<std::string, std::string> source;
    for (const auto& entry : ReadArchive(out))
        source.insert(entry);
    for (const auto& [name, data] : content)
        if (name.rfind("脚本/", 0) != 0 && name.rfind("资源/", 0) != 0) { // packages carry times
            EXPECT_EQ(data, source[name]) << name;
        }
}

TEST(PackerTest, CompileErrorStopsThePackAndRemovesTheArchive) {
    TempDir dir;
    fs::path project = dir / "p";
    WriteFileBytes(project / "p.kdproj",
                   Utf8ToGbk("<kdproj projname=\"p\"><lua entry=\"main.lua\">"
                             "<file name=\"a.lua\"/><file name=\"子\\b.lua\"/>"
                             "<file name=\"c.lua\"/></lua><rc entry=\"\"/><ui entry=\"\"/>"
                             "</kdproj>"));
    WriteFileBytes(project / "脚本" / "a.lua", "return 1\n");
    WriteFileBytes(project / "脚本" / "子" / "b.lua", "local x = 1\n\nx = = 2\n");
    WriteFileBytes(project / "脚本" / "c.lua", "also ( broken\n"); // never compiled
    WriteFileBytes(project / "脚本" / "main.lua", "return 0\n");
    fs::create_directories(dir / "dbg");
    WriteFileBytes(dir / "dbg" / "p.qb", "an old archive");

    RecordingLog log;
    OutputCapture output;
    std::string out = "unchanged";
    testing::internal::CaptureStderr();
    EXPECT_EQ(PackProjectIn((dir / "dbg").string(), &log, (project / "p.kdproj").string(), 0, &out),
              kPackCompileFailed);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].line, 3);
    EXPECT_EQ(log.entries[0].file, "子\\b.lua");
    EXPECT_EQ(log.entries[0].text, " unexpected symbol near '='");
    EXPECT_EQ(output.lines.back(), "打包脚本失败,错误码:5");
    EXPECT_EQ(out, "unchanged");
    for (const auto& file : fs::directory_iterator(dir / "dbg"))
        EXPECT_NE(file.path().extension(), ".qb") << file.path();
    EXPECT_EQ(ArchiveLeftovers(dir / "dbg", "p.qb"), std::vector<std::string>{});
}

// Scripts go to the device as UTF-8 text: GBK is converted (a second byte 0x5C, as in 淺, is no
// escape), and a script that is neither UTF-8 nor GBK is refused at the line of its first such
// byte instead of being packed as a guess that changes what it says.
TEST(PackerTest, ScriptsGoInAsUtf8OrAreRefusedWhenNeitherUtf8NorGbk) {
    TempDir dir;
    fs::path project = dir / "p";
    const std::string kdproj = (project / "p.kdproj").string();
    WriteFileBytes(kdproj, Utf8ToGbk("<kdproj projname=\"p\"><lua entry=\"main.lua\">"
                                     "<file name=\"色.lua\"/></lua><rc entry=\"\"/><ui entry=\"\"/>"
                                     "</kdproj>"));
    WriteFileBytes(project / "脚本" / "色.lua", Utf8ToGbk("return '淺色'\n"));
    WriteFileBytes(project / "脚本" / "main.lua", "return 0\n");
    std::string out;
    ASSERT_EQ(PackProjectIn((dir / "dbg").string(), nullptr, kdproj, 0, &out), 0);
    std::map<std::string, std::string> packed;
    for (const auto& entry : ReadArchive(out))
        packed.insert(entry);
    EXPECT_EQ(packed["脚本/色.lua"], "return '淺色'\n");

    WriteFileBytes(project / "脚本" / "main.lua", "x = 1\r\n-- caf\xE9\nreturn 0\n");
    RecordingLog log;
    OutputCapture output;
    EXPECT_EQ(PackProjectIn((dir / "dbg").string(), &log, kdproj, 0, &out), kPackScriptUnreadable);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].line, 2);
    EXPECT_EQ(log.entries[0].file, "main.lua");
    EXPECT_EQ(log.entries[0].text,
              " 脚本文件既不是UTF-8也不是GBK编码(第2行有无法识别的字节0xE9),请存为GBK或UTF-8");
    EXPECT_FALSE(fs::exists(dir / "dbg" / "p.qb"));
}

TEST(PackerTest, FailuresEndWithTheirCode) {
    struct Case {
        const char* name;
        const char* projectFile; // UTF-8, stored as GBK; null: no file
        int code;
    };
    const Case cases[] = {
        {"missing project file", nullptr, kPackProjectUnreadable},
        {"not XML", "<kdproj projname=\"x\"><lua>", kPackProjectUnreadable},
        {"no element", "<?xml version=\"1.0\"?><!-- nothing -->", kPackNoProjectName},
        {"no projname", "<kdproj><lua/><rc/><ui/></kdproj>", kPackNoProjectName},
        {"projname leaves the folder", "<kdproj projname=\"../x\"><lua/><rc/><ui/></kdproj>",
         kPackNoProjectName},
        {"empty projname", "<kdproj projname=\"\"><lua/><rc/><ui/></kdproj>", kPackNoProjectName},
        {"no rc group", "<kdproj projname=\"x\"><lua/><ui/></kdproj>", kPackGroupMissing},
        {"no ui group", "<kdproj projname=\"x\"><lua/><rc/></kdproj>", kPackGroupMissing},
        {"NUL in a script", "<kdproj projname=\"x\"><lua entry=\"nul.lua\"/><rc/><ui/></kdproj>",
         kPackScriptUnreadable},
        {"unreadable script", "<kdproj projname=\"x\"><lua entry=\"gone.lua\"/><rc/><ui/></kdproj>",
         kPackScriptUnreadable},
        // Scripts are compiled in memory: folders where work files used to go are no obstacle.
        {"folders named like work files",
         "<kdproj projname=\"x\"><lua entry=\"ok.lua\"/><rc/><ui/></kdproj>", 0},
        {"no luae group, empty folder as script",
         "<kdproj projname=\"x\"><lua entry=\"ok.lua\"><file name=\"dir\"/></lua><rc/><ui/>"
         "</kdproj>",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::path file = dir / "x.kdproj";
        if (c.projectFile)
            WriteFileBytes(file, Utf8ToGbk(c.projectFile));
        WriteFileBytes(dir / "脚本" / "nul.lua", std::string("a = 1\0 b = 2\n", 13));
        WriteFileBytes(dir / "脚本" / "ok.lua", "return 1\n");
        fs::create_directories(dir / "脚本" / "dir");
        fs::create_symlink(dir / "nowhere", dir / "脚本" / "gone.lua");
        fs::create_directories(dir / "dbg");
        for (const char* work : {"tmp.dat", "out.dat", "entry.json"})
            fs::create_directories(dir / "dbg" / work);
        RecordingLog log;
        OutputCapture output;
        std::string out;
        EXPECT_EQ(PackProjectIn((dir / "dbg").string(), &log, file.string(), 0, &out), c.code);
        if (c.code == 0) {
            EXPECT_EQ(Names(ReadArchive(out)),
                      (std::vector<std::string>{"entry.json", "脚本/ok.lua"}));
            continue;
        }
        EXPECT_EQ(output.lines.back(), "打包脚本失败,错误码:" + std::to_string(c.code));
        EXPECT_FALSE(fs::exists(dir / "dbg" / "x.qb"));
        EXPECT_EQ(ArchiveLeftovers(dir / "dbg", "x.qb"), std::vector<std::string>{});
        EXPECT_EQ(log.entries.size(), c.code == kPackScriptUnreadable ? 1u : 0u);
    }
}

// A script that cannot go in is named, path and all, on a line after the reason: a script of the
// group that vanished, one that is no file, one holding a NUL byte.
TEST(PackerTest, UnreadableScriptsAreNamed) {
    struct Case {
        const char* name;
        const char* file; // in 脚本/, listed after the entry
        std::function<void(const fs::path&)> make;
        const char* problem;
    };
    const Case cases[] = {
        {"deleted", "gone.lua", [](const fs::path&) {}, " 无法读取脚本文件"},
        {"dangling link", "link.lua",
         [](const fs::path& p) { fs::create_symlink(p.parent_path() / "nowhere", p); },
         " 无法读取脚本文件"},
        {"NUL byte", "nul.lua",
         [](const fs::path& p) { WriteFileBytes(p, std::string("a = 1\0", 6)); },
         " 脚本文件含有空字符"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::path file = dir / "x.kdproj";
        WriteFileBytes(file, Utf8ToGbk(std::string("<kdproj projname=\"x\"><lua entry=\"ok.lua\">"
                                                   "<file name=\"") +
                                       c.file + "\"/></lua><rc/><ui/></kdproj>"));
        WriteFileBytes(dir / "脚本" / "ok.lua", "return 1\n");
        const fs::path script = dir / "脚本" / c.file;
        c.make(script);
        RecordingLog log;
        OutputCapture output;
        std::string out;
        EXPECT_EQ(PackProjectIn((dir / "dbg").string(), &log, file.string(), 0, &out),
                  kPackScriptUnreadable);
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0].text, std::string(c.problem) + "\n" + script.string());
    }
}

// What cannot go into the package as the device needs it, or lies outside the project, fails the
// pack with a line naming it; links inside the project are followed.
TEST(PackerTest, FilesThatCannotGoInFailThePackNamingThem) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& project, std::string* kdproj)> make;
        int code;
        std::string line; // <p>: the project folder, <o>: the folder outside it
    };
    auto list = [](std::string* kdproj, const std::string& group, const std::string& file) {
        std::string close = "</" + group + ">";
        if (kdproj->find(close) == std::string::npos) // an empty group element
            kdproj->replace(kdproj->find("/>", kdproj->find("<" + group + " ")), 2, ">" + close);
        kdproj->replace(kdproj->find(close), 0, "<file name=\"" + file + "\"/>");
    };
    const Case cases[] = {
        {"broken layout", [&](const fs::path& p, std::string* k) { list(k, "ui", "坏.ui"); },
         kPackFileUnusable, "界面布局Xml解析失败,布局错误:<p>/界面/坏.ui(第1行有误)"},
        {"layout without an element",
         [&](const fs::path& p, std::string* k) {
             WriteFileBytes(p / "界面" / "空.ui", "<!-- nothing -->");
             list(k, "ui", "空.ui");
         },
         kPackFileUnusable, "界面布局Xml解析失败,布局错误:<p>/界面/空.ui(没有元素)"},
        {"missing layout entry",
         [&](const fs::path& p, std::string*) { fs::remove(p / "界面/demo.ui"); },
         kPackFileUnusable, "入口文件不存在:<p>/界面/demo.ui"},
        {"missing package entry",
         [&](const fs::path& p, std::string*) { fs::remove(p / "资源/demo.rc"); },
         kPackFileUnusable, "入口文件不存在:<p>/资源/demo.rc"},
        {"unreadable package",
         [&](const fs::path& p, std::string*) { WriteFileBytes(p / "资源/图片.rc", "not a zip"); },
         kPackFileUnusable, "资源包无法读取,不予打包:<p>/资源/图片.rc"},
        {"unreadable plug-in",
         [&](const fs::path& p, std::string*) { WriteFileBytes(p / "插件/ocr.luae", "junk"); },
         kPackFileUnusable, "插件文件无法读取,不是有效的插件:<p>/插件/ocr.luae"},
        {"script linked out",
         [&](const fs::path& p, std::string*) {
             fs::remove(p / "脚本/sub/工具.lua");
             fs::create_symlink(p.parent_path() / "outside/key.lua", p / "脚本/sub/工具.lua");
         },
         kPackOutsideProject, "文件不在项目文件夹内,不予打包:<p>/脚本/sub/工具.lua -> <o>/key.lua"},
        {"native library linked out",
         [&](const fs::path& p, std::string*) {
             fs::remove(p / "插件/x86/libocr.so");
             fs::create_symlink(p.parent_path() / "outside/key.lua", p / "插件/x86/libocr.so");
         },
         kPackOutsideProject,
         "文件不在项目文件夹内,不予打包:<p>/插件/x86/libocr.so -> <o>/key.lua"},
        {"group folder linked out",
         [&](const fs::path& p, std::string*) {
             fs::rename(p / "资源", p.parent_path() / "outside/资源");
             fs::create_symlink(p.parent_path() / "outside/资源", p / "资源");
         },
         kPackOutsideProject, "文件不在项目文件夹内,不予打包:<p>/资源/图片.rc -> <o>/资源/图片.rc"},
        {"name climbing out",
         [&](const fs::path& p, std::string* k) { list(k, "lua", "..\\..\\outside\\key.lua"); },
         kPackOutsideProject,
         "无法打开项目文件:<p>/demo.kdproj(文件不在项目文件夹内,不予打包:脚本/"
         "..\\..\\outside\\key.lua)"},
        {"entry climbing out",
         [&](const fs::path& p, std::string* k) {
             k->replace(k->find("entry=\"demo.lua\""), 16, "entry=\"../../x.lua\"");
         },
         kPackOutsideProject,
         "无法打开项目文件:<p>/demo.kdproj(入口文件不在项目文件夹内:脚本/../../x.lua)"},
        {"links inside the project",
         [&](const fs::path& p, std::string*) {
             fs::remove(p / "插件/x86/libocr.so");
             fs::create_symlink("../../脚本/demo.lua", p / "插件/x86/libocr.so");
         },
         0, "打包脚本完成"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string project = MakeDemoProject(dir);
        WriteFileBytes(dir / "outside/key.lua", "-- a private key\n");
        std::string kdproj = GbkToUtf8(ReadFileBytes(project));
        c.make(dir / "demo", &kdproj);
        WriteFileBytes(project, Utf8ToGbk(kdproj));
        RecordingLog log;
        OutputCapture output;
        std::string out;
        EXPECT_EQ(PackProjectIn((dir / "dbg").string(), &log, project, 0, &out), c.code);
        std::string line = c.line;
        for (auto [mark, folder] :
             {std::pair<std::string, fs::path>{"<p>", dir / "demo"}, {"<o>", dir / "outside"}})
            for (size_t at; (at = line.find(mark)) != std::string::npos;)
                line.replace(at, mark.size(), folder.string());
        if (c.code == 0) {
            EXPECT_EQ(output.lines.back(), line);
            continue;
        }
        ASSERT_GE(output.lines.size(), 2u);
        EXPECT_EQ(output.lines[output.lines.size() - 2], line);
        EXPECT_EQ(output.lines.back(), "打包脚本失败,错误码:" + std::to_string(c.code));
        EXPECT_FALSE(fs::exists(dir / "dbg" / "demo.qb"));
    }
}

// A project file over the size limit is refused by its size: its bytes are never read. The file
// is sparse, so its size costs no disk.
TEST(PackerTest, OversizedProjectFileIsRefusedUnread) {
    TempDir dir;
    fs::path file = dir / "x.kdproj";
    WriteFileBytes(file, "<kdproj projname=\"x\"><lua/><rc/><ui/></kdproj>");
    fs::resize_file(file, (std::uintmax_t(64) << 20) + 1);
    OutputCapture output;
    std::string out;
    EXPECT_EQ(PackProjectIn((dir / "dbg").string(), nullptr, file.string(), 0, &out),
              kPackProjectUnreadable);
    EXPECT_EQ(output.lines,
              (std::vector<std::string>{"开始打包脚本,请稍等...",
                                        "无法打开项目文件:" + file.string() + "(超过64MB)",
                                        "打包脚本失败,错误码:1"}));
}

// A script that belongs to no open project is run with no project file: the log says so, not
// that a file with no name is missing.
TEST(PackerTest, NoProjectFileSaysTheScriptBelongsToNoOpenProject) {
    TempDir dir;
    OutputCapture output;
    std::string out = "kept";
    EXPECT_EQ(PackProjectIn((dir / "dbg").string(), nullptr, "", 0, &out), kPackProjectUnreadable);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(output.lines,
              (std::vector<std::string>{
                  "开始打包脚本,请稍等...",
                  "无法打包:当前文件不属于已打开的项目,请先打开它所在的项目",
                  "打包脚本失败,错误码:1"}));
}

TEST(PackerTest, UncreatableArchiveFailsWithCodeFour) {
    TempDir dir;
    WriteFileBytes(dir / "x.kdproj", "<kdproj projname=\"x\"><lua/><rc/><ui/></kdproj>");
    WriteFileBytes(dir / "dbg", "a file where the debug folder should be");
    std::string out;
    RecordingLog log;
    testing::internal::CaptureStderr();
    EXPECT_EQ(PackProjectIn((dir / "dbg").string(), &log, (dir / "x.kdproj").string(), 0, &out),
              kPackCannotCreate);
    // Said where the author looks, not on the program's terminal.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].line, 0);
    EXPECT_EQ(log.entries[0].text, "创建压缩文件失败\n" + (dir / "dbg" / "x.qb").string());
}

// The archive outgrows the file-size limit while a large native library is added.
TEST(PackerTest, FailedArchiveWriteFailsThePack) {
    TempDir dir;
    WriteFileBytes(dir / "x.kdproj", "<kdproj projname=\"x\"><lua/><rc/><ui/><luae>"
                                     "<file name=\"big.so\"/></luae></kdproj>");
    std::string noise(200000, '\0');
    uint32_t seed = 1;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    WriteFileBytes(dir / "插件" / "big.so", noise);
    fs::create_directories(dir / "dbg");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{50000, 50000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string out;
        _exit(PackProjectIn((dir / "dbg").string(), nullptr, (dir / "x.kdproj").string(), 0, &out));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kPackWriteFailed);
    EXPECT_FALSE(fs::exists(dir / "dbg" / "x.qb"));
    EXPECT_EQ(ArchiveLeftovers(dir / "dbg", "x.qb"), std::vector<std::string>{});
}

TEST(PackerTest, EntryIndexIsValidJsonForAnyName) {
    TempDir dir;
    WriteFileBytes(dir / "x.kdproj",
                   "<kdproj projname=\"x\"><lua entry=\"a&quot;b\\c.lua\"/><rc/><ui/></kdproj>");
    WriteFileBytes(dir / "脚本" / "a\"b" / "c.lua", "return 1\n");
    std::string out;
    ASSERT_EQ(PackProjectIn((dir / "dbg").string(), nullptr, (dir / "x.kdproj").string(), 0, &out),
              0);
    Entries entries = ReadArchive(out);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].second, "{\"kd_entry\":\"脚本/a\\\"b/c.lua\",\"rc_entry\":\"资源/\","
                                 "\"ui_entry\":\"界面/\",\"plugin_entry\":\"插件\"}");
    EXPECT_EQ(entries[1].first, "脚本/a\"b/c.lua");
}

TEST(PackerTest, PackLockSerialisesPacksOfSeveralWorkers) {
    TempDir dir;
    std::string project = MakeDemoProject(dir);
    static TempDir program; // the application folder stays valid for the rest of the process
    ASSERT_TRUE(InitAppPaths(program.str()));
    std::vector<std::thread> workers;
    std::vector<int> results(4, -1);
    std::vector<std::string> outs(4);
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&, i] {
            results[i] = PackProject(nullptr, g_pPackLock, project.c_str(), i % 2, &outs[i]);
        });
    for (auto& worker : workers)
        worker.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(results[i], 1);
        EXPECT_EQ(outs[i], GetDbgPath() + "demo.qb");
    }
    EXPECT_EQ(Names(ReadArchive(outs[0])), kDemoEntries);
}

TEST(PackerTest, PreviewArchiveHoldsTheLayoutAndItsPackage) {
    TempDir dir;
    std::string project = MakeDemoProject(dir);
    fs::path ui = dir / "demo" / "界面";
    std::string package = (dir / "demo" / "资源" / "图片.rc").string();
    fs::create_directories(dir / "dbg");
    std::string zipPath = (dir / "dbg" / "tmp.zip").string();
    OutputCapture output;

    std::string out = "unchanged";
    WriteFileBytes(ui / "empty.ui", "");
    BuildUiPreviewZipIn((dir / "dbg").string(), (ui / "empty.ui").string(), package, &out);
    EXPECT_EQ(out, "unchanged");
    EXPECT_FALSE(fs::exists(zipPath));

    BuildUiPreviewZipIn((dir / "dbg").string(), (ui / "demo.ui").string(), "", &out);
    EXPECT_EQ(out, zipPath);
    EXPECT_EQ(Names(ReadArchive(zipPath)), std::vector<std::string>{"ui/script.ui"});

    BuildUiPreviewZipIn((dir / "dbg").string(), (ui / "demo.ui").string(), package, &out);
    Entries entries = ReadArchive(zipPath);
    ASSERT_EQ(Names(entries), (std::vector<std::string>{"ui/script.ui", "ui/assets.rc"}));
    EXPECT_EQ(entries[0].second.rfind("<Window title=\"演示\"", 0), 0u);
    EXPECT_EQ(ReadArchiveBytes(entries[1].second, dir).size(), 2u);
}

TEST(PackerTest, ZipAddEntryReportsTheOutcome) {
    TempDir dir;
    WriteFileBytes(dir / "a", "a");
    EXPECT_FALSE(ZipAddEntry(nullptr, "a", (dir / "a").string()));
    ZipHandle* zip = ZipCreateFile((dir / "z.zip").string());
    ASSERT_NE(zip, nullptr);
    EXPECT_TRUE(ZipAddEntry(zip, "a", (dir / "a").string()));
    EXPECT_FALSE(ZipAddEntry(zip, "b", (dir / "missing").string()));
    ZipClose(zip);
}

namespace {

// Runs a device chunk here; its result, or the error message it raised.
std::string RunDeviceChunk(const std::string& device) {
    std::string native, reason;
    if (!DecodeDeviceChunk(device, &native, &reason))
        return "<not a device chunk: " + reason + ">";
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string result = "<load failed>";
    if (luaL_loadbufferx(L, native.data(), native.size(), "=ignored", "b") == LUA_OK) {
        lua_pcall(L, 0, 1, 0);
        result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "<no text>";
    }
    lua_close(L);
    return result;
}

} // namespace

// The same script saved by three editors: each packs to the same UTF-8 text, and compiled, each
// chunk is named after its entry, so a runtime error reads "脚本/<name>:<line>:".
TEST(PackerTest, Utf8GbkAndMarkedScriptsPackToTheSameText) {
    const std::string text = "local s = \"中文\"\nif ... then error(\"出错\") end\nreturn s\n";
    struct Script {
        const char* name;
        std::string bytes;
    } scripts[] = {
        {"gbk.lua", Utf8ToGbk(text)},
        {"utf8.lua", text},
        {"marked.lua", "\xEF\xBB\xBF" + text},
    };
    TempDir dir;
    std::string files;
    for (const Script& s : scripts) {
        WriteFileBytes(dir / "脚本" / "子" / s.name, s.bytes);
        files += std::string("<file name=\"子\\") + s.name + "\"/>";
    }
    WriteFileBytes(dir / "脚本" / "main.lua", "return 0\n");
    WriteFileBytes(dir / "x.kdproj", Utf8ToGbk("<kdproj projname=\"x\"><lua entry=\"main.lua\">" +
                                               files + "</lua><rc/><ui/></kdproj>"));
    std::string out;
    ASSERT_EQ(PackProjectIn((dir / "dbg").string(), nullptr, (dir / "x.kdproj").string(), 0, &out),
              0);
    std::map<std::string, std::string> source;
    for (const auto& entry : ReadArchive(out))
        source.insert(entry);
    ASSERT_EQ(PackProjectIn((dir / "dbg").string(), nullptr, (dir / "x.kdproj").string(), 1, &out),
              0);
    std::map<std::string, std::string> compiled;
    for (const auto& entry : ReadArchive(out))
        compiled.insert(entry);
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        std::string entry = std::string("脚本/子/") + s.name;
        EXPECT_EQ(source[entry], text);
        std::string chunk = compiled[entry];
        EXPECT_EQ(RunDeviceChunk(chunk), "中文");
        // Called with an argument the chunk raises its error at line 2.
        std::string native, reason;
        ASSERT_TRUE(DecodeDeviceChunk(chunk, &native, &reason)) << reason;
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        ASSERT_EQ(luaL_loadbufferx(L, native.data(), native.size(), "=ignored", "b"), LUA_OK);
        lua_pushboolean(L, 1);
        ASSERT_NE(lua_pcall(L, 1, 0, 0), LUA_OK);
        EXPECT_EQ(std::string(lua_tostring(L, -1)), entry + ":2: 出错");
        lua_close(L);
    }
}

// Whatever goes into a package, source or compiled, scripts or plug-in code made by the
// generator here: nothing names a folder of the packing machine, and nothing is left beside the
// archive.
TEST(PackerTest, NoPathOfThePackingMachineInThePackage) {
    TempDir dir;
    std::string project = MakeDemoProject(dir);
    fs::path plugins = dir / "demo" / "插件";
    WriteFileBytes(dir / "tools.lua", "local M = {}\nfunction M.add(a, b) return a + b end\n"
                                      "function M.fail() error('plugin failed') end\nreturn M\n");
    ASSERT_EQ(GeneratePlugin((dir / "tools.lua").string(), (plugins / "tools.luae").string(), {},
                             (dir / "work").string(), nullptr),
              GenPluginResult::kDone);
    std::string kdproj = ReadFileBytes(project);
    kdproj.replace(kdproj.find("</luae>"), 0, "<file name=\"tools.luae\"/>");
    WriteFileBytes(project, kdproj);
    // The folder names as they could appear: native, with Windows separators, as GBK.
    std::vector<std::string> machinePaths = {dir.str(), dir.path().filename().string()};
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        fs::path dbg = dir / ("dbg" + std::to_string(flag));
        std::string out;
        ASSERT_EQ(PackProjectIn(dbg.string(), nullptr, project, flag, &out), 0);
        std::vector<std::string> texts = {ReadFileBytes(out)};
        for (const auto& [name, data] : ReadArchive(out)) {
            texts.push_back(data);
            std::string native, reason;
            if (DecodeDeviceChunk(data, &native, &reason))
                texts.push_back(native);
        }
        for (const std::string& text : texts)
            for (const std::string& path : machinePaths)
                EXPECT_EQ(text.find(path), std::string::npos) << path;
        std::map<std::string, std::string> content;
        for (const auto& entry : ReadArchive(out))
            content.insert(entry);
        // The plug-in's code runs under its entry's name.
        std::string native, reason;
        ASSERT_TRUE(DecodeDeviceChunk(content["插件/tools.lua"], &native, &reason)) << reason;
        EXPECT_EQ(RunLua(native, "select(2, pcall(M.fail))"), "插件/tools.lua:3: plugin failed");
        std::vector<std::string> left;
        for (const auto& file : fs::directory_iterator(dbg))
            left.push_back(file.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"demo.qb"});
    }
}
