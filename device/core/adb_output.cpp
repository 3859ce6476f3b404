#include "device/core/adb_output.h"

#include "base/text_util.h"

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool BeginsWithError(const std::string& output) {
    return output.compare(0, 6, "error:") == 0;
}

} // namespace

std::vector<std::string> SplitAdbLines(const std::string& output) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : output) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line.push_back(c);
        }
    }
    return lines;
}

std::vector<std::string> ParseReadyDevices(const std::string& output) {
    std::vector<std::string> serials;
    for (const std::string& line : SplitAdbLines(output)) {
        if (EndsWith(line, "\tdevice")) {
            serials.push_back(line.substr(0, line.find("\tdevice")));
        }
    }
    return serials;
}

std::string ParseBoardName(const std::string& output) {
    if (BeginsWithError(output)) {
        return std::string();
    }
    std::string text = output;
    if (EndsWith(text, "\n")) {
        text.pop_back();
        if (EndsWith(text, "\r")) {
            text.pop_back();
        }
    }
    return StrTrim(text);
}

std::vector<std::string> ParsePackageList(const std::string& output) {
    std::vector<std::string> packages;
    if (output.empty() || BeginsWithError(output)) {
        return packages;
    }
    for (const std::string& line : SplitAdbLines(output)) {
        packages.push_back(StrTrim(line));
    }
    return packages;
}

bool PackageLineNames(const std::string& line, const std::string& package) {
    const std::string prefix = "package:";
    return line == package || line == prefix + package;
}

std::vector<AdbPortState> ParsePortStates(const std::string& output, int port) {
    // The serial must be followed by its tab: port 5555 is not port 55550.
    const std::string prefix = "127.0.0.1:" + std::to_string(port) + "\t";
    std::vector<AdbPortState> states;
    for (const std::string& line : SplitAdbLines(output)) {
        if (line.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        if (EndsWith(line, "offline")) {
            states.push_back(AdbPortState::Offline);
        } else if (EndsWith(line, "device")) {
            states.push_back(AdbPortState::Ready);
        }
    }
    return states;
}

bool AdbOutputHasError(const std::string& output) {
    return output.find("error:") != std::string::npos;
}
