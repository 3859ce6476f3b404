#include "services/shell_util.h"

#include <gtest/gtest.h>

namespace {

struct Recorder {
    std::vector<std::vector<std::string>> calls;
    int succeedAt = -1; // index of the first call that succeeds; -1: none

    ShellRunner Runner() {
        return [this](const std::vector<std::string>& argv, bool) {
            calls.push_back(argv);
            return succeedAt >= 0 && static_cast<int>(calls.size()) - 1 >= succeedAt;
        };
    }
};

class Shell : public ::testing::Test {};

TEST_F(Shell, FileUriTable) {
    struct Case {
        const char* path;
        const char* uri;
    } cases[] = {
        {"/a/b.lua", "file:///a/b.lua"},
        {"/my dir/x'y,z", "file:///my%20dir/x%27y%2Cz"},
        {"/脚本", "file:///%E8%84%9A%E6%9C%AC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileUri(c.path), c.uri);
}

TEST_F(Shell, ShowInExplorerTriesFileManagerThenFolder) {
    struct Case {
        int succeedAt;
        bool result;
        size_t calls;
    } cases[] = {{0, true, 1}, {1, true, 2}, {2, true, 3}, {-1, false, 3}};
    for (const auto& c : cases) {
        Recorder recorder;
        recorder.succeedAt = c.succeedAt;
        ShellDesktop desktop(recorder.Runner());
        EXPECT_EQ(desktop.ShowInExplorer("/home/u/my proj/main.lua"), c.result);
        ASSERT_EQ(recorder.calls.size(), c.calls);
        EXPECT_EQ(recorder.calls[0][0], "gdbus");
        EXPECT_EQ(recorder.calls[0][9], "['file:///home/u/my%20proj/main.lua']");
        if (c.calls == 3) {
            EXPECT_EQ(recorder.calls[2],
                      (std::vector<std::string>{"xdg-open", "/home/u/my proj/"}));
        }
    }
}

TEST_F(Shell, ShowInExplorerNeedsAFolderPart) {
    Recorder recorder;
    ShellDesktop desktop(recorder.Runner());
    EXPECT_FALSE(desktop.ShowInExplorer("main.lua"));
    EXPECT_FALSE(desktop.ShowInExplorer(""));
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(Shell, OpenUrlInBrowserUsesXdgOpen) {
    Recorder recorder;
    ShellDesktop desktop(recorder.Runner());
    EXPECT_EQ(desktop.OpenUrlInBrowser("https://example.com/a b"), 0);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0], (std::vector<std::string>{"xdg-open", "https://example.com/a b"}));
}

} // namespace
