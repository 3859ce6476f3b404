#include <algorithm>
#include <functional>
#include <thread>
#include <utility>

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "agent/core/agent.h"
#include "device/core/dev_client.h"
#include "platform/shell.h"
#include "snap_fixture.h"
#include "snaptools/code_dlg.h"
#include "snaptools/core/font_test_code.h"
#include "snaptools/font_test_dlg.h"
#include "snaptools/snap_clip_wnd.h"

using namespace snap_test;
using testing_support::FixturePath;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

using Lines = std::vector<std::string>;

class FontTestTest : public SnapTest {
protected:
    void SetUp() override {
        SnapTest::SetUp();
        m_dictFile = (m_dir / "dict.txt").string();
        WriteFileBytes(m_dictFile,
                       ReadFileBytes(FixturePath("snaptools/fixtures/dict_sample.txt")));
        m_dialog = new CFontTest(nullptr, m_shell, *m_view);
        m_dialog->Show(m_dictFile, "");
        Pump();
    }
    void TearDown() override {
        if (m_devices.Client().IsConnected())
            m_devices.Client().Disconnect();
        m_dialog->Destroy();
        m_agent.reset();
        SetFileChooser(nullptr);
        SnapTest::TearDown();
    }

    void Connect(int cmdPort, int eventPort) {
        int connected = -1;
        std::thread worker(
            [&] { connected = m_devices.Client().Connect("127.0.0.1", cmdPort, eventPort); });
        worker.join();
        ASSERT_EQ(connected, 1);
    }
    void StartAgent(const std::string& ocrAnswer = "ocr-text",
                    const std::string& findAnswer = "12,34,1") {
        AgentOptions options;
        options.cmdPort = 0;
        options.eventPort = 0;
        options.behaviour.ocrAnswer = ocrAnswer;
        options.behaviour.findAnswer = findAnswer;
        m_agent = std::make_unique<Agent>(options);
        std::string error;
        ASSERT_TRUE(m_agent->Start(&error)) << error;
    }
    // The bytes of every command the agent received with the given command byte.
    std::vector<std::string> Received(int command) const {
        std::vector<std::string> found;
        for (const AgentRecord& record : m_agent->Records())
            if (record.kind == AgentRecord::kCommand && !record.bytes.empty() &&
                record.bytes[0] == command)
                found.emplace_back(record.bytes.begin(), record.bytes.end());
        return found;
    }
    static bool Holds(const std::string& bytes, const std::string& part) {
        return bytes.find(part) != std::string::npos;
    }

    void Set(int id, const std::string& text) {
        m_dialog->Field(id)->ChangeValue(wxString::FromUTF8(text));
    }
    std::string Get(int id) const { return m_dialog->Field(id)->GetValue().utf8_string(); }
    bool TestButtonsEnabled() const {
        return m_dialog->Button(CFontTest::IDC_FIND)->IsEnabled() &&
               m_dialog->Button(CFontTest::IDC_OCR)->IsEnabled();
    }
    // Runs a device test and waits for its answer.
    void RunTest(int mode) {
        m_dialog->StartFind(mode);
        EXPECT_FALSE(TestButtonsEnabled());
        ASSERT_TRUE(WaitFor([&] { return !m_dialog->IsTestRunning(); }));
        EXPECT_TRUE(TestButtonsEnabled());
    }
    // The code the generate button shows.
    std::string GeneratedCode(int mode) {
        std::string code;
        ModalAnswer<CCodeDlg> answer([&](CCodeDlg* box) {
            code = box->CodeText()->GetValue().utf8_string();
            box->EndModal(wxID_CANCEL);
        });
        m_dialog->GenerateCode(mode);
        return code;
    }

    testing_support::TempDir m_dir;
    std::string m_dictFile;
    CFontTest* m_dialog = nullptr;
    std::unique_ptr<Agent> m_agent;
};

TEST_F(FontTestTest, ShowFillsTheFieldsAndClosingOnlyHides) {
    EXPECT_TRUE(m_dialog->IsShown());
    EXPECT_EQ(m_dialog->GetTitle().utf8_string(), "字库测试");
    EXPECT_EQ(Get(CFontTest::IDC_PATH), m_dictFile);
    EXPECT_EQ(Get(CFontTest::IDC_COLOR), "\"FFFFFF\"");
    EXPECT_EQ(Get(CFontTest::IDC_RANGE), "0,0,0,0");
    EXPECT_EQ(Get(CFontTest::IDC_SIMILARITY), "0.9");
    Set(CFontTest::IDC_FIND_TEXT, "keep");
    m_dialog->Close();
    EXPECT_FALSE(m_dialog->IsShown());
    m_dialog->Show("other.txt", "\"0000FF\"");
    EXPECT_EQ(Get(CFontTest::IDC_COLOR), "\"0000FF\"");
    EXPECT_EQ(Get(CFontTest::IDC_PATH), "other.txt");
    EXPECT_EQ(Get(CFontTest::IDC_FIND_TEXT), "keep");

    SetFileChooser([](wxWindow*, bool save) { return save ? "" : "/tmp/chosen.txt"; });
    m_dialog->OnChooseDict();
    EXPECT_EQ(Get(CFontTest::IDC_PATH), "/tmp/chosen.txt");
}

// Esc hides the dialog, as its close button and close box do.
TEST_F(FontTestTest, EscHidesTheDialog) {
    wxTextCtrl* field = m_dialog->Field(CFontTest::IDC_FIND_TEXT);
    m_dialog->Raise();
    field->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == field; }));
    wxUIActionSimulator().Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !m_dialog->IsShown(); }));
}

// The screen tools without device services (no link handed in): a command that needs the device
// says so, opens no device search and starts nothing.
TEST_F(FontTestTest, WithoutDeviceServicesTheDeviceCommandsSaySo) {
    m_shell.device = nullptr;
    Set(CFontTest::IDC_FIND_TEXT, "abc");
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"find a text", [&] { m_dialog->StartFind(kFontTestFindStr); }},
        {"read a text", [&] { m_dialog->StartFind(kFontTestOcr); }},
        {"device screenshot", [&] { m_pane->OnDeviceSnap(); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        m_shell.dialogs.ClearBoxes();
        command();
        Pump();
        EXPECT_EQ(Boxes(), Lines{kNoDeviceLink});
        EXPECT_EQ(m_shell.searches, 0);
        EXPECT_FALSE(m_dialog->IsTestRunning());
        EXPECT_TRUE(TestButtonsEnabled());
        EXPECT_TRUE(m_pane->IsCommandEnabled(ID_SNAP_DEVICE));
        EXPECT_EQ(m_view->Tabs()->GetPageCount(), 0u);
    }
}

TEST_F(FontTestTest, WithoutADeviceTheDeviceSearchOpensAndNothingStarts) {
    ASSERT_FALSE(m_devices.Client().IsConnected());
    StartAgent();
    Set(CFontTest::IDC_FIND_TEXT, "abc");
    for (int mode : {kFontTestFindStr, kFontTestOcr}) {
        m_shell.searches = 0;
        // A connection made while the device search is open does not start the test either.
        m_shell.searchHook = [&](wxWindow*) {
            Connect(m_agent->CommandPort(), m_agent->EventPort());
            return true;
        };
        m_dialog->StartFind(mode);
        EXPECT_EQ(m_shell.searches, 1);
        EXPECT_FALSE(m_dialog->IsTestRunning());
        EXPECT_TRUE(TestButtonsEnabled());
        Pump();
        EXPECT_TRUE(Received(DEV_CMD_OCR).empty());
        EXPECT_TRUE(Received(DEV_CMD_FIND_STR).empty());
        EXPECT_EQ(Get(CFontTest::IDC_FIND_RESULT), "");
        m_devices.Client().Disconnect();
    }
}

TEST_F(FontTestTest, DeviceAnswersAreShownAndTheRequestsCarryTheFields) {
    StartAgent("识别ABC", "12,34,1");
    Connect(m_agent->CommandPort(), m_agent->EventPort());
    Set(CFontTest::IDC_COLOR, "\"0000FF-101010|FF0000\"");
    Set(CFontTest::IDC_SIMILARITY, "1.5");
    Set(CFontTest::IDC_FIND_TEXT, "中文");
    Set(CFontTest::IDC_RANGE, "1,2,30,40");

    RunTest(kFontTestFindStr);
    EXPECT_EQ(Get(CFontTest::IDC_FIND_RESULT), "x=12,y=34");
    const std::string dictBytes = ReadFileBytes(m_dictFile);
    Lines finds = Received(DEV_CMD_FIND_STR);
    ASSERT_EQ(finds.size(), 1u);
    // The text to find travels in UTF-8; the dictionary's bytes as they are on disk.
    EXPECT_TRUE(Holds(finds[0], "1,2,30,40,中文,0000FF-101010|FF0000,1.000000")) << finds[0];
    EXPECT_TRUE(Holds(finds[0], dictBytes));

    RunTest(kFontTestOcr);
    EXPECT_EQ(Get(CFontTest::IDC_OCR_TEXT), "识别ABC");
    Lines ocrs = Received(DEV_CMD_OCR);
    ASSERT_EQ(ocrs.size(), 1u);
    EXPECT_TRUE(Holds(ocrs[0], "1,2,30,40,0000FF-101010|FF0000,1.000000")) << ocrs[0];
    EXPECT_TRUE(Holds(ocrs[0], dictBytes));

    // A range of three pieces, an empty colour field and a similarity that is no number.
    Set(CFontTest::IDC_RANGE, "5,6,7");
    Set(CFontTest::IDC_COLOR, "");
    Set(CFontTest::IDC_SIMILARITY, "abc");
    RunTest(kFontTestOcr);
    ocrs = Received(DEV_CMD_OCR);
    ASSERT_EQ(ocrs.size(), 2u);
    EXPECT_TRUE(Holds(ocrs[1], "0,0,0,0,FFFFFF,0.000000")) << ocrs[1];
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FontTestTest, UnansweredTestsShowTheUnansweredValues) {
    StartAgent("ocr-text", "garbage");
    Connect(m_agent->CommandPort(), m_agent->EventPort());
    Set(CFontTest::IDC_FIND_TEXT, "abc");
    RunTest(kFontTestFindStr);
    EXPECT_EQ(Get(CFontTest::IDC_FIND_RESULT), "x=-1,y=-1");

    // A dictionary file that does not exist: the device is not asked.
    Set(CFontTest::IDC_PATH, (m_dir / "missing.txt").string());
    Set(CFontTest::IDC_OCR_TEXT, "old");
    const size_t before = m_agent->CommandCount();
    RunTest(kFontTestOcr);
    RunTest(kFontTestFindStr);
    EXPECT_EQ(m_agent->CommandCount(), before);
    EXPECT_EQ(Get(CFontTest::IDC_OCR_TEXT), "");
    EXPECT_EQ(Get(CFontTest::IDC_FIND_RESULT), "x=-1,y=-1");
}

TEST_F(FontTestTest, FindingNeedsATextToFind) {
    StartAgent();
    Connect(m_agent->CommandPort(), m_agent->EventPort());
    m_dialog->StartFind(kFontTestFindStr);
    EXPECT_EQ(Boxes(), Lines{"请输入要查找的文字"});
    EXPECT_FALSE(m_dialog->IsTestRunning());
    EXPECT_TRUE(TestButtonsEnabled());
    EXPECT_EQ(GeneratedCode(kFontTestFindStr), ""); // no code box either
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_TRUE(Received(DEV_CMD_FIND_STR).empty());
}

TEST_F(FontTestTest, GeneratedCodeIsTheCoresByteForByte) {
    // No device is needed to generate code.
    struct Case {
        int mode;
        std::string range, color, similarity, findText;
        FontTestRange expectedRange;
        std::string expectedColor;
        double expectedSimilarity;
    } cases[] = {
        {kFontTestOcr,
         "1,2,3,4",
         "\"0000FF-101010\"",
         "0.85",
         "",
         {1, 2, 3, 4},
         "0000FF-101010",
         0.85},
        {kFontTestFindStr, "10,20,300,400", "", "1.5", "中文", {10, 20, 300, 400}, "FFFFFF", 1.0},
        {kFontTestFindStr, "1,2,3", "\"FF0000\"", "abc", "a\"b", {0, 0, 0, 0}, "FF0000", 0.0},
    };
    for (const Case& c : cases) {
        Set(CFontTest::IDC_RANGE, c.range);
        Set(CFontTest::IDC_COLOR, c.color);
        Set(CFontTest::IDC_SIMILARITY, c.similarity);
        Set(CFontTest::IDC_FIND_TEXT, c.findText);
        const std::string code = GeneratedCode(c.mode);
        EXPECT_EQ(code, BuildFontTestCode(c.mode, "dict.txt", c.expectedRange, c.findText,
                                          c.expectedColor, c.expectedSimilarity))
            << c.range;
        // setDict names the file only, never its folder.
        EXPECT_EQ(code.find(m_dir.str()), std::string::npos);
        EXPECT_EQ(code.rfind("setDict(0,\"dict.txt\")", 0), 0u) << code;
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FontTestTest, RangeIsChosenOnTheActiveScreenshot) {
    m_dialog->OnChooseRange();
    EXPECT_EQ(Boxes(), Lines{"请先截图,然后再划范围"});
    EXPECT_FALSE(m_dialog->ClipWindow()->IsShown());

    ASSERT_EQ(m_view->AddImageFile(GridPath()), 0);
    Pump();
    m_dialog->OnChooseRange();
    EXPECT_TRUE(m_dialog->ClipWindow()->IsShown());
    m_dialog->ClipWindow()->OnCancel();
    auto* shot = m_view->ActiveSnapView();
    ASSERT_NE(shot, nullptr);
    const wxPoint origin = shot->ClientToScreen(wxPoint(0, 0));
    TrackRect rect{origin.x + 5, origin.y + 6, origin.x + 20, origin.y + 30};
    m_dialog->OnClipRange(rect);
    EXPECT_EQ(Get(CFontTest::IDC_RANGE), "5,6,20,30");
    EXPECT_EQ(Boxes().size(), 1u);
}

} // namespace
