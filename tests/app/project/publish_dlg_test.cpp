// The publish dialog in the running program: its controls, the script and APK builds against the
// Java tools beside the program, the icon, closing while busy and the main frame's command.

#include "project/publish_dlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/mstream.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "base/app_paths.h"
#include "base/output_log.h"
#include "platform/command_ids.h"
#include "platform/picture_ex.h"
#include "project/core/project_create.h"
#include "project/file_view.h"
#include "services/run_command.h"
#include "services/shell_util.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/close_box.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/modal_script.h"
#include "zip/zip.h"

namespace fs = std::filesystem;
using shell_test::PumpUntil;
using shell_test::PumpUntilQuiet;
using testing_support::ModalScript;
using testing_support::WriteFileBytes;

namespace {

const std::string kBuiltProgramDir = std::string(QUOBIN_PROGRAM_DIR) + "/";

std::string Utf8(const wxString& text) {
    return text.utf8_string();
}

// The PNG of a plain width x height image.
std::string PngBytes(int width, int height) {
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 10, 200, 30);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// One entry of a zip archive, empty when missing.
std::string ZipEntryBytes(const std::string& archive, const std::string& name) {
    std::string data;
    ZipHandle* zip = UnzipOpen(archive);
    if (!zip)
        return data;
    ZipEntry entry;
    UnzipGetItem(zip, -1, &entry);
    int count = entry.index;
    for (int i = 0; i < count; ++i) {
        UnzipGetItem(zip, i, &entry);
        if (entry.name != name)
            continue;
        data.resize(entry.unc_size);
        if (UnzipItem(zip, i, data.data(), entry.unc_size) != ZipOk)
            data.clear();
        break;
    }
    UnzipClose(zip);
    return data;
}

class PublishDlgTest : public shell_test::ShellTest {
protected:
    void BeforeStart() override {
        // The Java tools and the template as the build lays them out beside the program.
        for (const char* name : {"tools", "apk", "jre"})
            if (fs::exists(kBuiltProgramDir + name))
                fs::create_directory_symlink(kBuiltProgramDir + name,
                                             fs::path(m_programDir) / name);
        fs::create_directories(m_temp / "data");
        setenv("XDG_DATA_HOME", (m_temp / "data").c_str(), 1);
    }

    void TearDown() override {
        m_run = nullptr;
        shell_test::ShellTest::TearDown();
    }

    // A project of one script; returns its project file.
    std::string MakeProject(const std::string& script) {
        fs::path project = m_temp / "项目 demo";
        WriteFileBytes(project / "demo.kdproj",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                       "<kdproj projname=\"demo\"><lua entry=\"main.lua\"/><rc entry=\"\"/>"
                       "<ui entry=\"\"/><luae entry=\"\"/></kdproj>");
        WriteFileBytes(project / "脚本" / "main.lua", script);
        return (project / "demo.kdproj").string();
    }

    std::unique_ptr<CPublishDlg> MakeDialog(const std::string& projectFile) {
        auto dialog = std::make_unique<CPublishDlg>(m_frame, m_dialogs, m_desktop);
        dialog->SetListener(m_frame);
        dialog->SetProjectFile(projectFile);
        return dialog;
    }

    // Runs the user-interface thread until the build has reported; the highest bar position
    // seen meanwhile goes to *highest.
    bool WaitForBuild(CPublishDlg& dialog, int timeoutMs, int* highest = nullptr) {
        return PumpUntil(
            [&] {
                if (highest)
                    *highest = std::max(*highest, dialog.progressBar()->GetValue());
                return !dialog.IsBusy();
            },
            timeoutMs);
    }

    // True when the texts appear in the output pane's log in this order.
    ::testing::AssertionResult LogHasInOrder(const std::vector<std::string>& texts) {
        std::string log = LogText();
        size_t at = 0;
        for (const std::string& text : texts) {
            size_t found = log.find(text, at);
            if (found == std::string::npos)
                return ::testing::AssertionFailure() << "\"" << text << "\" missing in:\n" << log;
            at = found + text.size();
        }
        return ::testing::AssertionSuccess();
    }

    bool HasJavaTools() const {
        return fs::exists(kBuiltProgramDir + "tools/signapk.jar") &&
               fs::exists(kBuiltProgramDir + "apk/app.apk") && fs::exists(kBuiltProgramDir + "jre");
    }
};

TEST_F(PublishDlgTest, ShowsItsControlsWithTheirDefaults) {
    auto dialog = MakeDialog(std::string());
    EXPECT_EQ(Utf8(dialog->GetTitle()), "打包助手");

    wxChoice* type = dialog->typeBox();
    ASSERT_EQ(type->GetCount(), 2u);
    EXPECT_EQ(Utf8(type->GetString(0)), "打包apk");
    EXPECT_EQ(Utf8(type->GetString(1)), "打包脚本");
    EXPECT_EQ(type->GetSelection(), 0);
    EXPECT_EQ(Utf8(dialog->appNameEdit()->GetValue()), "hello");
    EXPECT_EQ(Utf8(dialog->packageNameEdit()->GetValue()), "com.tq.hello");
    EXPECT_EQ(Utf8(dialog->versionEdit()->GetValue()), "1");
    EXPECT_TRUE(dialog->resultPathEdit()->GetValue().empty());
    EXPECT_FALSE(dialog->resultPathEdit()->IsEditable());
    EXPECT_TRUE(dialog->updateUrlEdit()->GetValue().empty());
    EXPECT_FALSE(dialog->updateHelpEdit()->IsEditable());
    std::string help = Utf8(dialog->updateHelpEdit()->GetValue());
    for (const char* key :
         {"ver", "package", "ts", "code", "200", "update", "apkurl", "scripturl", "content"})
        EXPECT_NE(help.find(key), std::string::npos) << key;
    EXPECT_EQ(help.find('\r'), std::string::npos);
    EXPECT_EQ(dialog->progressBar()->GetRange(), 100);
    EXPECT_EQ(dialog->progressBar()->GetValue(), 0);
    EXPECT_EQ(Utf8(dialog->buildButton()->GetLabel()), "生成");
    EXPECT_TRUE(dialog->buildButton()->IsEnabled());

    // The default launcher icon: 96 x 96, shown centred.
    EXPECT_EQ(dialog->GetIcon().width, 96);
    EXPECT_EQ(dialog->GetIcon().height, 96);
    EXPECT_EQ(dialog->iconPicture()->GetImageSize(), wxSize(96, 96));
    EXPECT_EQ(dialog->iconPicture()->GetMode(), CPictureEx::kModeCentred);

    EXPECT_EQ(Utf8(dialog->openFolderButton()->GetLabel()), "打开保存位置");
    EXPECT_EQ(Utf8(dialog->changeIconButton()->GetLabel()), "修改图标");
    std::vector<std::string> labels;
    for (wxWindow* child : dialog->GetChildren())
        if (auto* text = wxDynamicCast(child, wxStaticText))
            labels.push_back(Utf8(text->GetLabel()));
    EXPECT_EQ(labels, (std::vector<std::string>{"打包类型:", "应用名称:", "应用包名:", "APK版本号:",
                                                "生成路径:", "更新地址:", "更新说明:"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PublishDlgTest, RefusesFieldsTheBuildCannotUse) {
    struct Case {
        int type;
        const char* name;
        const char* package;
        const char* version;
        const char* box;
    };
    const Case cases[] = {
        {kPublishApk, "", "com.tq.hello", "1", "应用名称和包名不能为空"},
        {kPublishApk, "hello", "", "1", "应用名称和包名不能为空"},
        {kPublishApk, "hello", "com.tq.hello", "", "请输入一个整数。"},
        {kPublishScript, "", "", "99999999999", "请输入一个整数。"},
        {kPublishApk, "hello", "com a b", "1", kPublishBadPackage},
        {kPublishApk, "hello", "中文.包", "1", kPublishBadPackage},
        {kPublishApk, "hello", "com", "1", kPublishBadPackage},
        {kPublishApk, "hello", "com.tq.hello", "0", kPublishBadVersion},
    };
    auto dialog = MakeDialog(MakeProject("return 1\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        m_dialogs.ClearBoxes();
        dialog->typeBox()->SetSelection(c.type);
        dialog->appNameEdit()->ChangeValue(wxString::FromUTF8(c.name));
        dialog->packageNameEdit()->ChangeValue(wxString::FromUTF8(c.package));
        dialog->versionEdit()->ChangeValue(wxString::FromUTF8(c.version));
        dialog->OnOK();
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
        EXPECT_FALSE(dialog->IsBusy());
        EXPECT_TRUE(dialog->buildButton()->IsEnabled());
    }
}

TEST_F(PublishDlgTest, ScriptBuildWithoutNamesWritesThePackedScript) {
    auto dialog = MakeDialog(MakeProject("print('hi')\n"));
    dialog->typeBox()->SetSelection(kPublishScript);
    dialog->appNameEdit()->ChangeValue("");
    dialog->packageNameEdit()->ChangeValue("");

    dialog->OnOK();
    EXPECT_TRUE(dialog->IsBusy());
    EXPECT_FALSE(dialog->buildButton()->IsEnabled());
    ASSERT_TRUE(WaitForBuild(*dialog, 30000));

    EXPECT_EQ(Boxes(), std::vector<std::string>{"打包成功"});
    std::string result = dialog->GetResultPath();
    EXPECT_EQ(result.rfind(GetDbgPath(), 0), 0u) << result;
    EXPECT_EQ(fs::path(result).extension(), ".qb");
    EXPECT_TRUE(fs::is_regular_file(result));
    EXPECT_EQ(Utf8(dialog->resultPathEdit()->GetValue()), result);
    EXPECT_TRUE(dialog->buildButton()->IsEnabled());
    EXPECT_EQ(dialog->progressBar()->GetValue(), 0);
    EXPECT_TRUE(LogHasInOrder({"开始打包脚本", "打包完成"}));
    EXPECT_EQ(LogText().find("开始打包apk"), std::string::npos);

    // "打开保存位置" shows the packed script in the file manager.
    std::vector<std::vector<std::string>> runs;
    m_run = [&](const std::vector<std::string>& argv, bool) {
        runs.push_back(argv);
        return true;
    };
    dialog->OnOpenFolder();
    ASSERT_EQ(runs.size(), 1u);
    std::string joined;
    for (const std::string& arg : runs[0])
        joined += arg + " ";
    EXPECT_NE(joined.find(fs::path(result).filename().string()), std::string::npos) << joined;
}

TEST_F(PublishDlgTest, CompileErrorFailsWithTheErrorInTheOutputPane) {
    auto dialog = MakeDialog(MakeProject("print('hi')\nlocal = 3\n"));
    dialog->typeBox()->SetSelection(kPublishScript);
    dialog->OnOK();
    ASSERT_TRUE(WaitForBuild(*dialog, 30000));

    EXPECT_EQ(Boxes(), std::vector<std::string>{"打包失败"});
    EXPECT_TRUE(dialog->GetResultPath().empty());
    EXPECT_TRUE(dialog->resultPathEdit()->GetValue().empty());
    EXPECT_TRUE(LogHasInOrder({"开始打包脚本", "main.lua", "2"}));

    // Nothing to show after a failure.
    int runs = 0;
    m_run = [&](const std::vector<std::string>&, bool) {
        ++runs;
        return true;
    };
    dialog->OnOpenFolder();
    EXPECT_EQ(runs, 0);
}

TEST_F(PublishDlgTest, ApkBuildRunsTheJavaToolsAndRefusesToCloseMeanwhile) {
    if (!HasJavaTools())
        GTEST_SKIP() << "the Java tools were not built";
    auto dialog = MakeDialog(MakeProject("print('hi')\n"));
    dialog->appNameEdit()->ChangeValue(wxString::FromUTF8("你好"));
    dialog->packageNameEdit()->ChangeValue("com.example.quobin");
    dialog->versionEdit()->ChangeValue("7");

    dialog->OnOK();
    ASSERT_TRUE(dialog->IsBusy());
    // The close box and Escape are refused while the worker runs.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, dialog->GetId());
    close.SetEventObject(dialog.get());
    close.SetCanVeto(true);
    dialog->GetEventHandler()->ProcessEvent(close);
    EXPECT_TRUE(close.GetVeto());
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(dialog.get());
    dialog->GetEventHandler()->ProcessEvent(cancel);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"打包没有完成，请稍等", "打包没有完成，请稍等"}));
    // A second "生成" while busy starts nothing.
    dialog->OnOK();

    ASSERT_TRUE(WaitForBuild(*dialog, 240000));
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[2], "打包成功");
    EXPECT_EQ(dialog->GetResultPath(), GetTmpPath() + "/signed.apk");
    EXPECT_TRUE(fs::is_regular_file(dialog->GetResultPath()));
    EXPECT_EQ(dialog->progressBar()->GetValue(), 0);
    EXPECT_TRUE(LogHasInOrder(
        {"开始打包apk", "开始解压模板apk包，请稍等...", "开始封装新apk包，请稍等...", "打包完成"}));

    // A signed package with the typed name, package and version; the default icon went into it
    // unscaled.
    CommandResult verified = RunCommand("apksigner", {"verify", dialog->GetResultPath()});
    EXPECT_EQ(verified.exitCode, 0) << verified.output;
    CommandResult badging = RunCommand("aapt", {"dump", "badging", dialog->GetResultPath()});
    EXPECT_EQ(badging.output.rfind("package: name='com.example.quobin' versionCode='7' ", 0), 0u)
        << badging.output;
    EXPECT_NE(badging.output.find("\napplication-label:'你好'\n"), std::string::npos);
    EXPECT_EQ(ZipEntryBytes(dialog->GetResultPath(), "assets/script.qb"),
              testing_support::ReadFileBytes(GetDbgPath() + "demo.qb"));
    const std::string iconKey = "\napplication-icon-240:'";
    size_t iconAt = badging.output.find(iconKey);
    ASSERT_NE(iconAt, std::string::npos) << badging.output;
    iconAt += iconKey.size();
    std::string png =
        ZipEntryBytes(dialog->GetResultPath(),
                      badging.output.substr(iconAt, badging.output.find('\'', iconAt) - iconAt));
    wxMemoryInputStream in(png.data(), png.size());
    wxImage icon;
    ASSERT_TRUE(icon.LoadFile(in, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(icon.GetSize(), wxSize(96, 96));

    // Idle again: closing is allowed.
    wxCloseEvent again(wxEVT_CLOSE_WINDOW, dialog->GetId());
    again.SetCanVeto(true);
    dialog->GetEventHandler()->ProcessEvent(again);
    EXPECT_FALSE(again.GetVeto());
}

TEST_F(PublishDlgTest, CloseBoxAndEscapeCloseWithoutBuildingAndWaitForARunningBuild) {
    // A Java stand-in that holds the build at its unpacking step until the test opens the gate.
    fs::path gate = m_temp / "gate";
    fs::path runs = m_temp / "runs";
    fs::path java = m_temp / "held jre" / "bin" / "java";
    WriteFileBytes(java, "#!/bin/sh\necho run >> '" + runs.string() + "'\ni=0\nwhile [ ! -e '" +
                             gate.string() +
                             "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                             "echo held\nexit 3\n");
    fs::permissions(java, fs::perms::owner_all);
    PublishPaths paths = DefaultPublishPaths();
    paths.jreFolder = (m_temp / "held jre").string();
    const std::string project = MakeProject("print('hi')\n");

    auto escape = [] { wxUIActionSimulator().Char(WXK_ESCAPE); };
    struct Way {
        const char* name;
        std::function<void(CPublishDlg*)> close;
    };
    const Way ways[] = {
        {"Esc", [&](CPublishDlg*) { escape(); }},
        {"close box", [](CPublishDlg* d) { EXPECT_TRUE(testing_support::ClickCloseBox(d)); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto dialog = MakeDialog(project);
        dialog->SetPaths(paths);
        ModalScript script;
        script.ThenFocused(dialog.get(), dialog->appNameEdit())
            .Then(
                "closing", [] { return true; }, [&] { way.close(dialog.get()); });
        script.Start(20000);
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
        EXPECT_TRUE(script.Finished()) << script.StuckAt();
        EXPECT_FALSE(dialog->IsBusy());
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(LogText().find("开始打包"), std::string::npos) << LogText();
        EXPECT_FALSE(fs::exists(runs));
    }

    // While a build runs both are refused with a message; once it has reported, Esc closes.
    auto dialog = MakeDialog(project);
    dialog->SetPaths(paths);
    const std::string busy = "打包没有完成，请稍等";
    ModalScript script;
    script.ThenFocused(dialog.get(), dialog->appNameEdit())
        .Then(
            "clicking 生成", [] { return true; },
            [&] {
                wxUIActionSimulator sim;
                wxRect button = dialog->buildButton()->GetScreenRect();
                sim.MouseMove(button.GetLeft() + button.GetWidth() / 2,
                              button.GetTop() + button.GetHeight() / 2);
                sim.MouseClick();
            })
        .Then(
            "building", [&] { return dialog->IsBusy(); }, escape)
        .Then(
            "Esc refused", [&] { return Boxes().size() == 1; },
            [&] {
                EXPECT_TRUE(dialog->IsShown());
                EXPECT_TRUE(testing_support::ClickCloseBox(dialog.get()));
            })
        .Then(
            "close box refused", [&] { return Boxes().size() == 2; },
            [&] {
                EXPECT_TRUE(dialog->IsShown());
                EXPECT_TRUE(dialog->IsBusy());
                WriteFileBytes(gate, "");
            })
        .Then(
            "build reported", [&] { return !dialog->IsBusy() && Boxes().size() == 3; }, escape);
    script.Start(60000);
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(script.Finished()) << script.StuckAt();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{busy, busy, "打包失败:held\n"}));
    // One build ran: the refusals started none of their own.
    EXPECT_EQ(testing_support::ReadFileBytes(runs), "run\n");
}

// A dialog that goes while its build runs waits for the build, and the build never waits for
// the window thread meanwhile: its lines are dropped with the dialog, not sent to the main frame
// (whose thread is the one waiting).
TEST_F(PublishDlgTest, GoingWhileBuildingJoinsABuildThatWaitsForNoWindow) {
    auto dialog = MakeDialog(MakeProject("print('hi')\n"));
    dialog->typeBox()->SetSelection(kPublishScript);
    PrintToLog("before the build");
    const int threads = testing_support::ThreadCount();
    dialog->OnOK();
    ASSERT_TRUE(dialog->IsBusy());
    dialog.reset(); // on the window thread, which serves no call meanwhile
    EXPECT_EQ(testing_support::ThreadCount(), threads);
    wxTheApp->ProcessPendingEvents(); // whatever the build had posted finds no dialog
    EXPECT_TRUE(PumpUntilQuiet());
    EXPECT_NE(LogText().find("before the build"), std::string::npos); // its clear never came
    EXPECT_EQ(LogText().find("开始打包"), std::string::npos) << LogText();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PublishDlgTest, MissingJavaRuntimeFailsAtUnpackingWithAnEmptyReason) {
    auto dialog = MakeDialog(MakeProject("print('hi')\n"));
    PublishPaths paths = DefaultPublishPaths();
    paths.jreFolder = (m_temp / "no jre").string();
    dialog->SetPaths(paths);
    dialog->OnOK();
    ASSERT_TRUE(WaitForBuild(*dialog, 60000));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"打包失败"});
    EXPECT_TRUE(dialog->GetResultPath().empty());
    EXPECT_TRUE(LogHasInOrder(
        {"开始打包apk", "开始解压模板apk包，请稍等...", "解压模板apk包失败,错误原因:"}));
}

TEST_F(PublishDlgTest, ProgressCreepsWhileAToolRunsAndAToolFailureShowsItsOutput) {
    fs::path java = m_temp / "slow jre" / "bin" / "java";
    WriteFileBytes(java, "#!/bin/sh\nsleep 2\necho broken template\nexit 3\n");
    fs::permissions(java, fs::perms::owner_all);
    auto dialog = MakeDialog(MakeProject("print('hi')\n"));
    PublishPaths paths = DefaultPublishPaths();
    paths.jreFolder = (m_temp / "slow jre").string();
    dialog->SetPaths(paths);
    dialog->OnOK();

    // The unpacking step aims at 50; the timer moves the bar one step per tick meanwhile.
    int highest = 0;
    EXPECT_TRUE(PumpUntil([&] {
        highest = std::max(highest, dialog->progressBar()->GetValue());
        return highest > 1 || !dialog->IsBusy();
    }));
    EXPECT_TRUE(dialog->IsBusy());
    EXPECT_LE(highest, 50);
    ASSERT_TRUE(WaitForBuild(*dialog, 60000, &highest));
    EXPECT_LE(highest, 50);
    EXPECT_EQ(dialog->progressBar()->GetValue(), 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"打包失败:broken template\n"});
    EXPECT_TRUE(LogHasInOrder(
        {"开始解压模板apk包，请稍等...", "解压模板apk包失败,错误原因:broken template"}));
}

TEST_F(PublishDlgTest, ChangeIconTakesSmallPngsOnly) {
    WriteFileBytes(m_temp / "small.png", PngBytes(48, 40));
    WriteFileBytes(m_temp / "large.png", PngBytes(200, 200));
    WriteFileBytes(m_temp / "bad.png", "not an image");
    std::string chosen;
    bool answer = true;
    m_dialogs.SetOpenChooser([&](const std::string&, std::vector<std::string>* paths) {
        paths->assign({chosen});
        return answer;
    });
    auto dialog = MakeDialog(std::string());

    chosen = (m_temp / "small.png").string();
    dialog->OnChangeIcon();
    EXPECT_EQ(dialog->GetIcon().width, 48);
    EXPECT_EQ(dialog->GetIcon().height, 40);
    EXPECT_TRUE(dialog->GetIcon().valid());
    EXPECT_EQ(dialog->iconPicture()->GetImageSize(), wxSize(48, 40));
    EXPECT_TRUE(Boxes().empty());

    // A cancelled choice keeps the icon.
    answer = false;
    dialog->OnChangeIcon();
    EXPECT_EQ(dialog->GetIcon().width, 48);
    answer = true;

    // Too large: the picture's own box, and the build keeps the template's icons, which the
    // picture then shows.
    LauncherIcon templateIcon;
    ASSERT_TRUE(ReadTemplateIcon(DefaultPublishPaths().templateApk, 150, &templateIcon));
    const wxSize templateSize(templateIcon.width, templateIcon.height);
    // The template's colour at the middle of the picture.
    auto showsTheTemplate = [&] {
        wxImage canvas = dialog->iconPicture()->GetCanvas().ConvertToImage();
        size_t at = (static_cast<size_t>(templateIcon.height / 2) * templateIcon.width +
                     templateIcon.width / 2) *
                    4;
        int x = canvas.GetWidth() / 2, y = canvas.GetHeight() / 2;
        return canvas.GetRed(x, y) == templateIcon.rgba[at] &&
               canvas.GetGreen(x, y) == templateIcon.rgba[at + 1] &&
               canvas.GetBlue(x, y) == templateIcon.rgba[at + 2];
    };
    EXPECT_FALSE(showsTheTemplate());
    chosen = (m_temp / "large.png").string();
    dialog->OnChangeIcon();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"图片尺寸过大"});
    EXPECT_TRUE(dialog->GetIcon().empty());
    EXPECT_EQ(dialog->iconPicture()->GetImageSize(), templateSize);
    EXPECT_TRUE(showsTheTemplate());

    // A small GIF whose frame is huge is refused by its frame's size before it is decoded; one
    // whose first frame fits is taken, whatever its later frames say.
    m_dialogs.ClearBoxes();
    chosen = (m_temp / "bomb.png").string();
    WriteFileBytes(chosen, gif_test::Gif(100, 100, {{0, 0, 9000, 8000, false}}));
    dialog->OnChangeIcon();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"图片尺寸过大"});
    EXPECT_TRUE(dialog->GetIcon().empty());
    m_dialogs.ClearBoxes();
    chosen = (m_temp / "animated.gif").string();
    WriteFileBytes(chosen, gif_test::Gif(48, 40, {{0, 0, 48, 40}, {0, 0, 20000, 20000, false}}));
    dialog->OnChangeIcon();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(dialog->GetIcon().width, 48);
    EXPECT_EQ(dialog->GetIcon().height, 40);

    // Not an image at all.
    m_dialogs.ClearBoxes();
    dialog->LoadIconImage(std::string());
    chosen = (m_temp / "bad.png").string();
    dialog->OnChangeIcon();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"无法读取图标文件:" + chosen});
    EXPECT_TRUE(dialog->GetIcon().empty());
    EXPECT_EQ(dialog->iconPicture()->GetImageSize(), templateSize);
    EXPECT_TRUE(showsTheTemplate());
}

TEST_F(PublishDlgTest, PublishCommandOpensTheDialogForTheActiveDocumentsProject) {
    std::string projectFile;
    fs::create_directories(m_temp / "projects");
    ASSERT_TRUE(CreateProject((m_temp / "projects").string(), "demo", &projectFile));
    ASSERT_EQ(m_frame->GetFileView()->OpenProject(projectFile, false), OpenProjectResult::kOpened);
    std::string script = (fs::path(projectFile).parent_path() / "脚本" / "demo.lua").string();
    ASSERT_EQ(m_frame->OpenDocumentAtLine(script, 0, kDocScript), 1);
    PumpUntil([] { return wxDocManager::GetDocumentManager()->GetCurrentDocument() != nullptr; });
    wxDocument* doc = wxDocManager::GetDocumentManager()->GetCurrentDocument();
    ASSERT_NE(doc, nullptr);
    doc->Modify(true);

    std::string shownProject;
    int shown = 0;
    m_dialogs.AnswerModal<CPublishDlg>([&](CPublishDlg& dialog) {
        ++shown;
        shownProject = dialog.GetProjectFile();
        EXPECT_EQ(dialog.GetListener(), static_cast<IScriptEvent*>(m_frame));
        return static_cast<int>(wxID_CANCEL);
    });
    wxCommandEvent publish(wxEVT_MENU, WxId(ID_PUBLISH_SCRIPT));
    m_frame->GetEventHandler()->ProcessEvent(publish);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(shownProject, projectFile);
    EXPECT_FALSE(doc->IsModified()); // saved before publishing
}

} // namespace
