// The desktop opens a project by starting the program with its project file.
#include <unistd.h>

#include "app/main_frame.h"
#include "project/core/project_create.h"
#include "project/file_view.h"
#include "shell_fixture.h"

using shell_test::ShellTest;

namespace {

class CommandLineProjectTest : public ShellTest {
protected:
    void BeforeStart() override {
        ASSERT_TRUE(CreateProject(m_temp.str(), "演示", &m_project));
        m_broken = (m_temp / "坏的.KDPROJ").string();
        testing_support::WriteFileBytes(m_broken, "not a project");
        // A relative name is taken from the folder the program was started in.
        m_oldFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_temp.path());
        GetApp()->SetCommandLine({"--flag", "script.lua", m_project, "坏的.KDPROJ", m_project});
    }
    void TearDown() override {
        ShellTest::TearDown();
        GetApp()->SetCommandLine({});
        std::filesystem::current_path(m_oldFolder);
    }
    std::string m_project, m_broken;
    std::filesystem::path m_oldFolder;
};

} // namespace

TEST_F(CommandLineProjectTest, ProjectFilesOpenAndOneThatCannotIsNamed) {
    std::vector<std::string> open;
    for (const auto& root : m_frame->GetFileView()->GetModel().roots())
        open.push_back(root->text());
    EXPECT_EQ(open, (std::vector<std::string>{"演示"}));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "无法打开项目文件:" + m_broken + "(不是有效的XML(第1行有误))",
                           "项目已经打开"}));
    EXPECT_EQ(wxDocManager::GetDocumentManager()->GetDocumentsVector().size(), 0u);
}
