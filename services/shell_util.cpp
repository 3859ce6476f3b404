#include "services/shell_util.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include "base/app_paths.h"
#include "services/run_command.h"

namespace {

constexpr unsigned kDbusTimeLimitMs = 5000;

bool RealRunner(const std::vector<std::string>& argv, bool wait) {
    std::vector<std::string> args(argv.begin() + 1, argv.end());
    if (!wait)
        return SpawnDetached(argv[0], args);
    int code = -1;
    std::string output;
    return RunCommandCapture(&code, args, argv[0], &output, kDbusTimeLimitMs) != 0 && code == 0;
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

std::string FileUri(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 15]);
        }
    }
    return uri;
}

ShellDesktop::ShellDesktop(ShellRunner runner) : m_runner(std::move(runner)) {}

bool ShellDesktop::Run(const std::vector<std::string>& argv, bool wait) const {
    return m_runner ? m_runner(argv, wait) : RealRunner(argv, wait);
}

bool ShellDesktop::ShowInExplorer(const std::string& path) {
    size_t cut = path.find_last_of('/');
    if (path.empty() || cut == std::string::npos)
        return false;
    std::string item = Absolute(path);
    std::string uri = FileUri(item);
    // The percent-encoding leaves no quote or comma that could break either argument syntax.
    if (Run({"gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1",
             "--object-path", "/org/freedesktop/FileManager1", "--method",
             "org.freedesktop.FileManager1.ShowItems", "['" + uri + "']", ""},
            true))
        return true;
    if (Run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
             "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
             "array:string:" + uri, "string:"},
            true))
        return true;
    std::string folder = item.substr(0, item.find_last_of('/') + 1);
    return Run({"xdg-open", folder}, false);
}

int ShellDesktop::OpenUrlInBrowser(const std::string& url) {
    if (!url.empty())
        Run({"xdg-open", url}, false);
    return 0;
}

std::vector<std::string> HelpFileCandidates() {
    return {GetProgramPath() + "help.html", GetProgramPath() + "help.chm"};
}

std::string FindHelpFile() {
    for (const std::string& help : HelpFileCandidates())
        if (Exists(help))
            return help;
    return std::string();
}

bool ShellDesktop::OpenHelpFile() {
    std::string help = FindHelpFile();
    return !help.empty() && Run({"xdg-open", help}, false);
}

IDesktop& SystemDesktop() {
    static ShellDesktop desktop;
    return desktop;
}
