#include "adb_fake.h"

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out.push_back(c);
        }
    }
    return out + "'";
}

} // namespace

FakeAdb::FakeAdb() {
    fs::create_directories(m_dir / "adb" / "out");
    Install();
}

void FakeAdb::Answer(const std::string& args, const std::string& output, int exitCode,
                     int delaySeconds) {
    m_answers.push_back({args, output, exitCode, delaySeconds});
}

void FakeAdb::Install() {
    std::ostringstream script;
    script
        << "#!/bin/sh\n"
        << "d=" << ShellQuote((m_dir / "adb").string()) << "\n"
        << "{ for a in \"$@\"; do printf '%s\\037' \"$a\"; done; printf '\\n'; } >> \"$d/calls\"\n"
        << "case \"$*\" in\n";
    for (size_t i = 0; i < m_answers.size(); ++i) {
        const Canned& c = m_answers[i];
        std::string outFile = (m_dir / "adb" / "out" / std::to_string(i)).string();
        testing_support::WriteFileBytes(outFile, c.output);
        script << ShellQuote(c.args) << ")\n";
        if (c.delaySeconds > 0) {
            script << "  echo $$ >> \"$d/pids\"; sleep " << c.delaySeconds << "\n";
        }
        script << "  cat " << ShellQuote(outFile) << "; exit " << c.exitCode << ";;\n";
    }
    script << "esac\nexit 0\n";
    std::string path = Path();
    std::string temp = path + ".new";
    testing_support::WriteFileBytes(temp, script.str());
    chmod(temp.c_str(), 0755);
    fs::rename(temp, path);
}

std::vector<std::vector<std::string>> FakeAdb::Calls() const {
    std::vector<std::vector<std::string>> calls;
    fs::path log = m_dir / "adb" / "calls";
    if (!fs::exists(log)) {
        return calls;
    }
    std::istringstream lines(testing_support::ReadFileBytes(log));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> args;
        std::string arg;
        for (char c : line) {
            if (c == '\037') {
                args.push_back(arg);
                arg.clear();
            } else {
                arg.push_back(c);
            }
        }
        calls.push_back(args);
    }
    return calls;
}

std::vector<std::string> FakeAdb::CallTexts() const {
    std::vector<std::string> texts;
    for (const auto& call : Calls()) {
        std::string text;
        for (const std::string& a : call) {
            text += (text.empty() ? "" : " ") + a;
        }
        texts.push_back(text);
    }
    return texts;
}

std::vector<int> FakeAdb::SleeperPids() const {
    std::vector<int> pids;
    fs::path file = m_dir / "adb" / "pids";
    if (!fs::exists(file)) {
        return pids;
    }
    std::istringstream in(testing_support::ReadFileBytes(file));
    int pid;
    while (in >> pid) {
        pids.push_back(pid);
    }
    return pids;
}
