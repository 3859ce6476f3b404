// The Debian package as a user gets it: built from this build, checked by lintian, unpacked, and
// started from its unpacked root with a fresh home, its program folder read-only and writable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "services/run_command.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;

namespace {

constexpr unsigned kToolTimeMs = 5 * 60 * 1000;

// Runs a program to its end; its output, with *ok telling whether it ended with status 0.
std::string RunTool(const std::string& program, const std::vector<std::string>& args, bool* ok) {
    CommandOptions options;
    options.timeLimitMs = kToolTimeMs;
    CommandResult result = RunCommand(program, args, options);
    *ok = result.outcome == RunOutcome::Exited && result.exitCode == 0;
    return result.output;
}

// Width and height from a PNG file's header; 0 when it is none.
std::pair<int, int> PngSize(const fs::path& path) {
    std::string bytes = ReadFileBytes(path);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return {0, 0};
    auto be32 = [&](size_t at) {
        return int(uint8_t(bytes[at])) << 24 | int(uint8_t(bytes[at + 1])) << 16 |
               int(uint8_t(bytes[at + 2])) << 8 | int(uint8_t(bytes[at + 3]));
    };
    return {be32(16), be32(20)};
}

// Everything below a folder, as paths relative to it.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The program started with HOME and the runtime folder given and no XDG or Quobin folders of the
// test's. Read-only: inside a mount namespace of its own in which its folder is mounted read-only
// (as the root of an installed system has it); the script refuses to start it when the folder can
// still be written. Otherwise the folder stays writable, as an installed one is for root.
pid_t StartInstalled(const fs::path& programFolder, const fs::path& program, const fs::path& home,
                     const fs::path& runtime, bool readOnly) {
    const char* script = "set -e\n"
                         "mount --bind \"$1\" \"$1\"\n"
                         "mount -o remount,bind,ro \"$1\"\n"
                         "if touch \"$1/.probe\" 2>/dev/null; then exit 9; fi\n"
                         "exec \"$2\"\n";
    std::vector<std::string> args = {"/usr/bin/env",
                                     "-u",
                                     "XDG_CONFIG_HOME",
                                     "-u",
                                     "XDG_DATA_HOME",
                                     "-u",
                                     "XDG_CACHE_HOME",
                                     "-u",
                                     "QUOBIN_PROGRAM_DIR",
                                     "HOME=" + home.string(),
                                     "XDG_RUNTIME_DIR=" + runtime.string()};
    if (!readOnly) {
        args.push_back(program.string());
        return testing_support::SpawnProgram(args);
    }
    args.push_back("unshare");
    if (::geteuid() != 0)
        args.push_back("--map-root-user"); // mounts need root, here inside a user namespace
    for (const std::string& arg :
         {std::string("--mount"), std::string("sh"), std::string("-c"), std::string(script),
          std::string("sh"), programFolder.string(), program.string()})
        args.push_back(arg);
    return testing_support::SpawnProgram(args);
}

bool WindowShown(const std::string& title) {
    return !testing_support::CommandOutput("xdotool search --onlyvisible --name '^" + title +
                                           "$' 2>/dev/null")
                .empty();
}

// Starts the unpacked program with a fresh home until its main window shows and its settings are
// written, then ends it: what it wrote must be in the user's XDG folders, nothing beside the
// program.
void RunAsInstalled(const fs::path& usr, const fs::path& temp, bool readOnly) {
    const fs::path programFolder = usr / "lib" / "quobin";
    const std::vector<std::string> installed = Listing(programFolder);
    const fs::path run = temp / (readOnly ? "read-only" : "writable");
    const fs::path home = run / "home", runtime = run / "runtime";
    fs::create_directories(home);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    pid_t pid = StartInstalled(programFolder, usr / "bin" / "quobin", home, runtime, readOnly);
    ASSERT_GT(pid, 0);
    bool shown = false;
    int status = 0;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !shown && std::chrono::steady_clock::now() < end;) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = 0;
            break;
        }
        shown = WindowShown("Quobin");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const fs::path data = home / ".local" / "share" / "quobin";
    bool settings = false;
    for (int i = 0; i < 200 && shown && !settings; ++i) {
        settings = ReadFileBytes(data / "cfg.xml").find("<config") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (pid > 0)
        testing_support::EndProcess(pid, SIGTERM);
    ASSERT_TRUE(shown) << "exit status " << status;
    EXPECT_TRUE(settings);
    EXPECT_TRUE(fs::is_directory(data / "snapshot"));
    EXPECT_TRUE(fs::is_directory(home / ".config" / "vemt"));
    EXPECT_EQ(Listing(programFolder), installed);
}

} // namespace

TEST(Package, BuildsPassesLintianAndRunsWithoutWritingBesideTheProgram) {
    testing_support::TempDir temp;
    bool ok = false;
    std::string output = RunTool("cpack",
                                 {"--config", std::string(QUOBIN_BINARY_DIR) + "/CPackConfig.cmake",
                                  "-B", (temp / "out").string()},
                                 &ok);
    ASSERT_TRUE(ok) << output;
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(temp / "out"))
        if (entry.path().extension() == ".deb")
            deb = entry.path();
    ASSERT_FALSE(deb.empty()) << output;

    output = RunTool("lintian", {"--fail-on", "error", deb.string()}, &ok);
    EXPECT_TRUE(ok) << output;
    EXPECT_EQ(output.find("\nE: "), std::string::npos) << output;

    const fs::path root = temp / "root";
    output = RunTool("dpkg-deb", {"-x", deb.string(), root.string()}, &ok);
    ASSERT_TRUE(ok) << output;
    const fs::path usr = root / "usr";
    const fs::path programFolder = usr / "lib" / "quobin";
    for (const char* file : {"quobin", "quobin-agent", "quobin-agent-run", "standin-screen.png",
                             "libquobin_webview.so", "apk/app.apk"})
        EXPECT_TRUE(fs::is_regular_file(programFolder / file)) << file;
    // Links to Debian's programs, which resolve once the package is installed.
    const std::pair<const char*, const char*> links[] = {
        {"bin/quobin", "../lib/quobin/quobin"},
        {"lib/quobin/adb/adb", "../../../bin/adb"},
        {"lib/quobin/jre", "../jvm/default-java"},
        {"lib/quobin/tools/signapk.jar", "../../../share/signapk/signapk.jar"},
        {"lib/quobin/tools/apkunpkg.jar", "../../../share/quobin/apktool.jar"},
        {"lib/quobin/tools/apkpkg.jar", "../../../share/quobin/apktool.jar"},
    };
    for (const auto& [link, target] : links) {
        EXPECT_TRUE(fs::is_symlink(usr / link)) << link;
        EXPECT_EQ(fs::read_symlink(usr / link), target) << link;
    }
    // No signing key: each user's own is made in the user's folder.
    EXPECT_FALSE(fs::exists(programFolder / "tools" / "my_private.pk8"));

    // The desktop entry, the icon in the theme's sizes, and the project file type.
    const fs::path entry = usr / "share" / "applications" / "quobin.desktop";
    output = RunTool("desktop-file-validate", {entry.string()}, &ok);
    EXPECT_TRUE(ok) << output;
    EXPECT_EQ(output, "");
    std::string desktop = ReadFileBytes(entry);
    for (const char* line :
         {"\nExec=quobin %F\n", "\nIcon=quobin\n", "\nMimeType=application/x-quobin-project;\n"})
        EXPECT_NE(desktop.find(line), std::string::npos) << line;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        std::string folder = std::to_string(size) + "x" + std::to_string(size);
        fs::path icons = usr / "share" / "icons" / "hicolor" / folder;
        EXPECT_EQ(PngSize(icons / "apps" / "quobin.png"), std::make_pair(size, size)) << size;
        EXPECT_EQ(PngSize(icons / "mimetypes" / "application-x-quobin-project.png"),
                  std::make_pair(size, size))
            << size;
    }
    output = RunTool("update-mime-database", {(usr / "share" / "mime").string()}, &ok);
    ASSERT_TRUE(ok) << output;
    EXPECT_EQ(output.find("Error"), std::string::npos) << output; // it warns, exit status 0
    EXPECT_NE(ReadFileBytes(usr / "share" / "mime" / "XMLnamespaces")
                  .find(" kdproj application/x-quobin-project"),
              std::string::npos);
    EXPECT_NE(ReadFileBytes(usr / "share" / "mime" / "globs2")
                  .find(":application/x-quobin-project:*.kdproj"),
              std::string::npos);
    fs::remove_all(usr / "share" / "mime");
    fs::create_directories(usr / "share" / "mime" / "packages");

    // Started from the unpacked root: the main window shows, and what it writes goes to the
    // user's XDG folders, nothing beside the program: from a read-only folder, and from one it
    // could write (as root can write into /usr), which it must leave alone all the same.
    RunAsInstalled(usr, temp.path(), true);
    RunAsInstalled(usr, temp.path(), false);
}
