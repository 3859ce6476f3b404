#include "agent/core/adb_shell.h"

#include <sstream>

namespace {

std::vector<std::string> Words(const std::string& command) {
    std::istringstream in(command);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string StartActivity(const AdbShellDevice& device, const std::string& component) {
    std::string starting = "Starting: Intent { cmp=" + component + " }\r\n";
    if (component != device.activity)
        return starting + "Error type 3\r\nError: Activity class {" + component +
               "} does not exist.\r\n";
    if (device.startActivity && !device.startActivity())
        return starting + "Error: Activity not started, unable to start it.\r\n";
    return starting;
}

} // namespace

AdbShellDevice StandinShellDevice(const std::string& board) {
    AdbShellDevice device;
    device.board = board;
    device.packages = {"android", "com.android.settings", "com.android.shell", "vud.uz.evivev"};
    device.activity = "vud.uz.evivev/.activity.SplashActivity";
    return device;
}

bool AnswerShellCommand(const AdbShellDevice& device, const std::string& command,
                        std::string* output) {
    std::vector<std::string> words = Words(command);
    using W = std::vector<std::string>;
    if (words == W{"getprop", "ro.product.board"}) {
        *output = device.board + "\r\n";
        return true;
    }
    if (words == W{"pm", "-l"}) {
        output->clear();
        for (const std::string& package : device.packages)
            *output += "package:" + package + "\r\n";
        return true;
    }
    if (words.size() == 4 && words[0] == "am" && words[1] == "start" && words[2] == "-n") {
        *output = StartActivity(device, words[3]);
        return true;
    }
    return false;
}
