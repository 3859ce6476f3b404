// The screen tools' generated code runs on the stand-in: a screenshot of the stand-in started as
// `make run` starts it (its screen picture), points picked on it and a dictionary made from it in
// the screen tools, the code of each tool (colour point, multi-point, compare, text recognition)
// copied from its code box and pasted into the project's script, the script run with 运行: each
// snippet finds what the picture holds. The dictionary test (字库测试) reads the same text.

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include <wx/choice.h>
#include <wx/docview.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "base/app_paths.h"
#include "device/core/dev_client.h"
#include "editor/vemt_view.h"
#include "platform/command_ids.h"
#include "platform/ui_helpers.h"
#include "project/core/project_create.h"
#include "project/file_view.h"
#include "snaptools/code_dlg.h"
#include "snaptools/color_pick_ctrl.h"
#include "snaptools/core/color_search_code.h"
#include "snaptools/core/font_test_code.h"
#include "snaptools/dict_font_dlg.h"
#include "snaptools/dict_list_box.h"
#include "snaptools/font_test_dlg.h"
#include "snaptools/pick_cmd_page.h"
#include "snaptools/snap_clip_wnd.h"
#include "snaptools/snap_frame_view.h"
#include "snaptools/snap_main_frame.h"
#include "snaptools/snap_tool_bar.h"
#include "snaptools/snap_view.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/keyboard.h"
#include "tests/support/modal_script.h"
#include "tests/support/test_support.h"
#include "zip/zip.h"

namespace {

#ifdef QUOBIN_AGENT_PROGRAM

namespace fs = std::filesystem;
using shell_test::PumpUntil;

constexpr int kWaitMs = 20000;

// The picture's colour at a point as the screen tools give it (0x00BBGGRR).
uint32_t ColorAt(const BgrImage& picture, int x, int y) {
    const uint8_t* p = picture.bits.data() + picture.Stride() * y + size_t(x) * 4;
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
}

bool Near(uint32_t a, uint32_t b, int reach) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > reach)
            return false;
    return true;
}

class ScreenCodeE2E : public shell_test::ShellTest {
protected:
    void TearDown() override {
        if (DevClient* client = DeviceClient())
            client->Disconnect();
        if (m_pid > 0)
            testing_support::EndProcess(m_pid, SIGTERM);
        if (ScriptMgr* manager = DeviceScripts(); manager && manager->IsRunning())
            manager->OnScriptEnd();
        ShellTest::TearDown();
    }

    // The stand-in with the screen `make run` gives it, connected as the device search does.
    void StartStandin() {
        DeviceClient()->SetListener(DeviceScripts());
        fs::path dir = m_temp / "agent";
        fs::create_directories(dir);
        m_pid = testing_support::SpawnProgram(
            {QUOBIN_AGENT_PROGRAM, "--cmd-port", "0", "--event-port", "0", "--quiet", "--port-file",
             (dir / "ports").string(), "--work-dir", dir.string(), "--screenshot",
             std::string(QUOBIN_PROGRAM_DIR) + "/standin-screen.png"});
        ASSERT_NE(m_pid, 0);
        int cmdPort = 0, eventPort = 0;
        ASSERT_TRUE(testing_support::WaitForAgentPorts(dir / "ports", &cmdPort, &eventPort, 1000));
        std::atomic<int> connected{-1};
        std::thread worker(
            [&] { connected = DeviceClient()->Connect("127.0.0.1", cmdPort, eventPort); });
        bool done = PumpUntil([&] { return connected.load() != -1; }, kWaitMs);
        worker.join();
        ASSERT_TRUE(done);
        ASSERT_EQ(connected.load(), 1);
    }

    // The snapshot frame with the stand-in's screenshot as its active tab.
    void TakeScreenshot() {
        wxCommandEvent open(wxEVT_MENU, WxId(ID_DEVICE_SNAPSHOT));
        m_frame->GetEventHandler()->ProcessEvent(open);
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* frame = dynamic_cast<CSnapMainFrame*>(window))
                m_snap = frame;
        ASSERT_NE(m_snap, nullptr);
        m_snap->SetSize(1200, 900);
        m_pane = m_snap->ToolBar();
        m_pane->OnDeviceSnap();
        ASSERT_TRUE(
            PumpUntil([&] { return m_snap->View()->ActiveSnapView() != nullptr; }, kWaitMs));
        m_shot = m_snap->View()->ActiveSnapView();
        ASSERT_GT(m_shot->Picture().width, 0);
    }

    const BgrImage& Picture() const { return m_shot->Picture(); }

    // Points the mouse at a pixel of the screenshot and presses the row's digit, as a user picks.
    void Pick(int row, int x, int y) {
        wxPoint client = m_shot->CalcScrolledPosition(wxPoint(x, y));
        wxMouseEvent move(wxEVT_MOTION);
        move.SetPosition(client);
        move.SetEventObject(m_shot);
        m_shot->GetEventHandler()->ProcessEvent(move);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = '0' + row;
        key.m_uniChar = '0' + row;
        key.SetEventObject(m_shot);
        m_shot->GetEventHandler()->ProcessEvent(key);
        ASSERT_EQ(m_pane->PickList()->Model().CellText(row, kPickColumnPosition),
                  std::to_string(x) + "," + std::to_string(y));
    }
    // A click on the row's check box.
    void Check(int row) {
        CColorPickCtrl* list = m_pane->PickList();
        list->EnsureVisible(row);
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetPosition(list->CellRect(row, kPickColumnNumber).GetPosition() + wxPoint(3, 3));
        click.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(click);
        // The pane hands the checked points on to its pages after the click.
        char colour[16];
        std::snprintf(colour, sizeof colour, "%06X", list->Model().Row(row).color);
        ASSERT_TRUE(PumpUntil([&] {
            return m_pane->CmdPage()->ColorText()->GetValue().utf8_string().find(colour) !=
                   std::string::npos;
        }));
    }

    // The code a code box shows, copied with its button as the user copies it.
    std::string CopyCode(std::function<void()> show) {
        std::string code;
        CCodeDlg* box = nullptr;
        testing_support::ModalScript script;
        script.Then(
            "code box",
            [&] {
                for (wxWindow* window : wxTopLevelWindows)
                    if (auto* shown = dynamic_cast<CCodeDlg*>(window); shown && shown->IsModal())
                        box = shown;
                return box != nullptr;
            },
            [&] {
                code = box->CodeText()->GetValue().utf8_string();
                box->OnCopy();
            });
        script.Start(kWaitMs);
        show();
        EXPECT_TRUE(script.Finished()) << script.StuckAt();
        EXPECT_EQ(GetClipboardText(), code);
        return code;
    }
    std::string CommandCode(int function, const std::string& similarity) {
        CPickCmdPage* page = m_pane->CmdPage();
        page->FunctionList()->SetSelection(function);
        page->BuildColorText();
        page->SimilarityText()->ChangeValue(similarity);
        return CopyCode([page] { page->OnCopyCommand(); });
    }

    // Pastes what the clipboard holds at the end of the script's editor with Ctrl+V.
    void PasteIntoScript(CScintillaCtrl* editor) {
        m_frame->Raise();
        editor->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == editor; }));
        editor->DocumentEnd();
        size_t before = editor->GetTextLength();
        ASSERT_TRUE(m_keyboard.Press('V', wxMOD_CONTROL));
        ASSERT_TRUE(PumpUntil([&] { return size_t(editor->GetTextLength()) > before; }));
    }
    void AppendToScript(CScintillaCtrl* editor, const std::string& text) {
        ASSERT_TRUE(SetClipboardText(text));
        PasteIntoScript(editor);
    }

    pid_t m_pid = 0;
    CSnapMainFrame* m_snap = nullptr;
    CSnapToolBar* m_pane = nullptr;
    CSnapView* m_shot = nullptr;
    testing_support::Keyboard m_keyboard;
};

TEST_F(ScreenCodeE2E, EachScreenToolsCodeFindsWhatThePictureHolds) {
    ASSERT_NO_FATAL_FAILURE(StartStandin());
    ASSERT_NO_FATAL_FAILURE(TakeScreenshot());
    const BgrImage& picture = Picture();

    // A colour the picture holds at one point only, found in its lower right part.
    std::map<uint32_t, int> counts;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            ++counts[ColorAt(picture, x, y)];
    int ux = -1, uy = -1;
    for (int y = picture.height / 4; y < picture.height && ux < 0; ++y)
        for (int x = picture.width / 4; x < picture.width - 10 && ux < 0; ++x)
            if (counts[ColorAt(picture, x, y)] == 1)
                ux = x, uy = y;
    ASSERT_GE(ux, 0);

    // Colour point: the unique point alone, similarity 1.0.
    ASSERT_NO_FATAL_FAILURE(Pick(0, ux, uy));
    Check(0);
    std::string findColor = CommandCode(kFindColor, "1.0");
    ASSERT_NE(findColor.find("findColor(0,0,0,0,"), std::string::npos) << findColor;
    // Multi-point and compare: the unique point and two more beside it.
    ASSERT_NO_FATAL_FAILURE(Pick(1, ux + 5, uy + 3));
    ASSERT_NO_FATAL_FAILURE(Pick(2, ux - 4, uy + 7));
    Check(1);
    Check(2);
    std::string findMulti = CommandCode(kFindMultiColor, "1.0");
    std::string compare = CommandCode(kCmpColorEx, "0.9");

    // The dictionary: the text colour picked with an offset for its smoothed edges, each digit
    // of "1280" clipped alone, cut as one glyph and given its text.
    const int left = 60, top = 335, right = 199, bottom = 364;
    uint32_t ink = 0xFFFFFF;
    int ix = 0, iy = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if ((ColorAt(picture, x, y) & 0xFF) < (ink & 0xFF))
                ink = ColorAt(picture, x, y), ix = x, iy = y;
    m_pane->OnClearPicks();
    ASSERT_NO_FATAL_FAILURE(Pick(0, ix, iy));
    Check(0);
    m_pane->CmdPage()->OffsetText()->ChangeValue("303030");
    m_pane->CmdPage()->OnUnifyOffsets();
    CFontDlg* dictPage = m_pane->DictPage();
    ASSERT_TRUE(PumpUntil([&] {
        return dictPage->ColorField()->GetValue().utf8_string().find("-303030") !=
               std::string::npos;
    }));
    std::vector<std::pair<int, int>> digits; // column runs that hold the ink
    for (int x = left; x <= right; ++x) {
        bool inked = false;
        for (int y = top; y <= bottom; ++y)
            inked = inked || Near(ColorAt(picture, x, y), ink, 0x30);
        if (inked && (digits.empty() || digits.back().second != x - 1))
            digits.emplace_back(x, x);
        else if (inked)
            digits.back().second = x;
    }
    ASSERT_EQ(digits.size(), 4u);
    for (size_t i = 0; i < digits.size(); ++i) {
        BgrImage clip;
        int width = digits[i].second - digits[i].first + 1;
        clip.Create(width, bottom - top + 1, 4);
        for (int y = 0; y < clip.height; ++y)
            std::memcpy(clip.bits.data() + clip.Stride() * y,
                        picture.bits.data() + picture.Stride() * (top + y) + digits[i].first * 4,
                        clip.Stride());
        dictPage->OnClipBitmap(&clip);
        dictPage->OnOneGlyph();
        ASSERT_EQ(dictPage->List()->GetCount(), 1u);
        dictPage->List()->SetSelection(0);
        dictPage->TextField()->ChangeValue(std::string(1, "1280"[i]));
        dictPage->OnAddText();
    }
    ASSERT_TRUE(Boxes().empty()) << Boxes().front();
    std::string dictBytes = testing_support::ReadFileBytes(dictPage->DictPath());
    ASSERT_NE(dictBytes.find("8$"), std::string::npos) << dictBytes;

    // The dictionary test: the range chosen on the screenshot, the code generated, the text read.
    dictPage->OnTest();
    CFontTest* test = dictPage->FontTest();
    test->OnChooseRange();
    test->ClipWindow()->OnCancel();
    wxPoint origin = m_shot->ClientToScreen(m_shot->CalcScrolledPosition(wxPoint(0, 0)));
    test->OnClipRange(
        TrackRect{origin.x + left, origin.y + top, origin.x + right, origin.y + bottom});
    ASSERT_EQ(test->Field(CFontTest::IDC_RANGE)->GetValue().utf8_string(), "60,335,199,364");
    std::string ocr = CopyCode([test] { test->GenerateCode(kFontTestOcr); });
    test->StartFind(kFontTestOcr);
    ASSERT_TRUE(PumpUntil([&] { return !test->IsTestRunning(); }, kWaitMs));
    EXPECT_EQ(test->Field(CFontTest::IDC_OCR_TEXT)->GetValue().utf8_string(), "1280");
    test->Hide();

    // The project: its resource package holds the dictionary, as the generated code asks.
    fs::create_directories(m_temp / "projects");
    std::string projectFile;
    ASSERT_TRUE(CreateProject((m_temp / "projects").string(), "demo", &projectFile));
    std::string folder = fs::path(projectFile).parent_path().string();
    std::string package = folder + "/资源/demo.rc";
    fs::remove(package);
    ZipHandle* zip = ZipCreateFile(package);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(ZipAddBuffer(zip, "res/dict.txt", dictBytes.data(), uint32_t(dictBytes.size())),
              ZipOk);
    ZipClose(zip);
    std::string script = folder + "/脚本/demo.lua";
    ASSERT_EQ(m_frame->GetFileView()->OpenProject(projectFile, false), OpenProjectResult::kOpened);
    ASSERT_EQ(m_frame->OpenDocumentAtLine(script, 0, kDocScript), 1);
    ASSERT_TRUE(PumpUntil([] { return GetActiveView() != nullptr; }));
    auto* view = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* editor = view->GetEditor();

    // Each snippet pasted as the code box copied it, then a line that shows its result.
    const std::pair<std::string, std::string> snippets[] = {
        {findColor, "\nprint('findColor', intX, intY, index)\n"},
        {findMulti, "\nprint('findMultiColor', intX, intY)\n"},
        {compare, ""},
        {ocr, "\nprint('ocr', str)\n"},
    };
    for (const auto& [code, show] : snippets) {
        ASSERT_TRUE(SetClipboardText(code));
        ASSERT_NO_FATAL_FAILURE(PasteIntoScript(editor));
        if (!show.empty()) {
            ASSERT_NO_FATAL_FAILURE(AppendToScript(editor, show));
        }
    }
    // The compare snippet's empty branch says that it was taken.
    std::string text = editor->GetText().utf8_string();
    size_t branch = text.find(") == 1 then\r\n");
    ASSERT_NE(branch, std::string::npos) << text;
    editor->InsertText(int(branch + std::string(") == 1 then\r\n").size()),
                       "print('cmpColorEx', 'matched')");

    wxCommandEvent run(wxEVT_MENU, WxId(ID_RUN_SCRIPT));
    m_frame->GetEventHandler()->ProcessEvent(run);
    ASSERT_TRUE(PumpUntil(
        [&] { return LogText().find("脚本退出") != std::string::npos && !ScriptRunning(); },
        kWaitMs))
        << LogText();
    std::string log = LogText();
    auto shows = [&](const std::string& line) {
        return log.find(" " + line + "\n") != std::string::npos;
    };
    EXPECT_TRUE(shows("findColor\t" + std::to_string(ux) + "\t" + std::to_string(uy) + "\t0"))
        << log;
    EXPECT_TRUE(shows("findMultiColor\t" + std::to_string(ux) + "\t" + std::to_string(uy))) << log;
    EXPECT_TRUE(shows("cmpColorEx\tmatched")) << log;
    EXPECT_TRUE(shows("ocr\t1280")) << log;
    EXPECT_EQ(log.find("[文件:"), std::string::npos) << log;
    view->GetDocument()->Modify(false);
}

#endif

} // namespace
