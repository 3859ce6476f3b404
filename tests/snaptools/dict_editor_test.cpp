#include <filesystem>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "base/gbk.h"
#include "services/settings.h"
#include "snap_fixture.h"
#include "snaptools/core/dict_file.h"
#include "snaptools/dict_binar_ctrl.h"
#include "snaptools/dict_font_dlg.h"
#include "snaptools/dict_list_box.h"
#include "snaptools/dict_row_col_dlg.h"
#include "snaptools/font_test_dlg.h"
#include "snaptools/snap_clip_wnd.h"
#include "tests/support/mouse_click.h"

using namespace snap_test;
using testing_support::FixturePath;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

// dict_glyphs.png, 24 x 12 on grey: red (0000FF) glyphs 33$1$0.0.4$3 at (2,2) and again at
// (15,6), a red 4 x 3 block ff0f$1$0.0.12$4 at (8,2), a blue (FF0000) 2 x 2 block 0f$1$0.0.4$2 at
// (20,8) and one near-red dot (250,5,5) at (6,9).
std::string GlyphsPath() {
    return FixturePath("snaptools/fixtures/dict_glyphs.png").string();
}
// dict_sample.txt: 中$0f$1$0.0.4$2, 13$1$0.0.3$5, A$33$1$0.0.4$3 (GBK, CR LF, in code order as
// the editor writes it).
std::string SampleBytes() {
    return ReadFileBytes(FixturePath("snaptools/fixtures/dict_sample.txt"));
}
// dict_bad.txt: its second line has a hex field of odd length.
std::string BadBytes() {
    return ReadFileBytes(FixturePath("snaptools/fixtures/dict_bad.txt"));
}

const std::string kCode33 = "33$1$0.0.4$3";
const std::string kCodeBlock = "ff0f$1$0.0.12$4";

class DictTest : public SnapTest {
protected:
    void SetUp() override {
        SnapTest::SetUp();
        m_dictFile = (m_dir / "dict.txt").string();
        WriteFileBytes(m_dictFile, SampleBytes());
        SetConfigValue("dictpath", m_dictFile);
    }
    void TearDown() override {
        if (m_host)
            m_host->Destroy();
        SetFileChooser(nullptr);
        SetConfigValue("dictpath", "");
        SnapTest::TearDown();
    }

    CFontDlg* MakePage() {
        if (m_host)
            m_host->Destroy();
        m_host = new wxFrame(nullptr, wxID_ANY, "dict");
        m_page = new CFontDlg(m_host, m_shell, *m_view);
        m_host->SetClientSize(m_page->GetSize());
        m_host->Show();
        Pump();
        return m_page;
    }
    void Clip(const std::string& path = GlyphsPath()) {
        BgrImage picture;
        ASSERT_TRUE(LoadPictureFile(path, &picture));
        m_page->OnClipBitmap(&picture);
    }
    void SetColors(std::vector<std::pair<uint32_t, uint32_t>> colors) {
        PickPointList points;
        for (auto [color, offset] : colors)
            points.push_back({0, 0, color, offset});
        m_page->SetColorPoints(points);
    }
    // "点阵多个" with the spacings typed into the dialog.
    void CutMany(const char* rows, const char* cols) {
        ModalAnswer<CRowColDlgSet> answer([&](CRowColDlgSet* dialog) {
            dialog->RowField()->ChangeValue(rows);
            dialog->ColField()->ChangeValue(cols);
            dialog->OnOk();
        });
        m_page->OnManyGlyphs();
        EXPECT_TRUE(answer.Done());
    }
    void Select(const std::string& line) {
        int at = m_page->List()->FindString(wxString::FromUTF8(line), true);
        ASSERT_NE(at, wxNOT_FOUND) << line;
        m_page->List()->SetSelection(at);
    }
    void Define(const std::string& line, const std::string& text) {
        Select(line);
        m_page->TextField()->ChangeValue(wxString::FromUTF8(text));
        m_page->OnAddText();
    }

    testing_support::TempDir m_dir;
    std::string m_dictFile;
    wxFrame* m_host = nullptr;
    CFontDlg* m_page = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(DictTest, LoadsTheRememberedDictionaryIntoTheSortedList) {
    MakePage();
    EXPECT_EQ(m_page->DictPath(), m_dictFile);
    EXPECT_EQ(m_page->ListLines(), (Lines{"13$1$0.0.3$5", "A$33$1$0.0.4$3", "中$0f$1$0.0.4$2"}));
    EXPECT_EQ(m_page->Dict().size(), 3u);
    EXPECT_TRUE(m_page->ColorField()->GetValue().empty());
    EXPECT_FALSE(m_page->FontTest()->IsShown());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DictTest, WithoutAUsableRememberedPathDictTxtInTheDictFolderIsUsed) {
    const std::string fallback = GetDictPath() + "dict.txt";
    std::filesystem::remove(fallback);
    for (const std::string& remembered :
         {std::string(), (m_dir / "deleted.txt").string(), m_dir.str()}) {
        SetConfigValue("dictpath", remembered);
        std::filesystem::remove_all(GetAppPath() + "dict");
        MakePage();
        EXPECT_EQ(m_page->DictPath(), fallback) << remembered;
        EXPECT_TRUE(std::filesystem::is_directory(GetAppPath() + "dict")) << remembered;
        EXPECT_TRUE(m_page->ListLines().empty());
    }
    EXPECT_TRUE(Boxes().empty()); // a missing file is an empty dictionary, not an error
}

TEST_F(DictTest, CutsGlyphsByColourAndWritesDefinedTextsAtomically) {
    MakePage();
    // Before the first clip the glyph buttons do nothing.
    m_page->OnOneGlyph();
    m_page->OnManyGlyphs(); // no spacing dialog either: the call returns at once
    EXPECT_EQ(m_page->ListLines().size(), 3u);

    Clip();
    SetColors({{0x0000FF, 0}});
    EXPECT_EQ(m_page->ColorField()->GetValue().utf8_string(), "\"0000FF\"");
    EXPECT_EQ(PictureColorAt(m_page->Binar()->Working(), 2, 2), 0xFFFFFFu);
    EXPECT_EQ(PictureColorAt(m_page->Binar()->Working(), 20, 8), 0u);

    // Row spacing 0 counts as 1. The repeated glyph gives one line; a known code shows its text.
    CutMany("0", "1");
    EXPECT_EQ(m_page->ListLines(), (Lines{"A$" + kCode33, kCodeBlock}));

    Define(kCodeBlock, "中文");
    EXPECT_EQ(m_page->ListLines(), (Lines{"A$" + kCode33, "中文$" + kCodeBlock}));
    EXPECT_EQ(ReadFileBytes(m_dictFile), Utf8ToGbk("中$0f$1$0.0.4$2\r\n13$1$0.0.3$5\r\nA$" +
                                                   kCode33 + "\r\n中文$" + kCodeBlock + "\r\n"));
    EXPECT_TRUE(Boxes().empty());
    // Nothing of the temporary file is left beside the dictionary.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
}

TEST_F(DictTest, ColourTextsSelectTheGlyphPixels) {
    MakePage();
    Clip();
    struct Case {
        std::vector<std::pair<uint32_t, uint32_t>> colors;
        std::string field;
        Lines lines;
    } cases[] = {
        {{{0xFF0000, 0}}, "\"FF0000\"", {"中$0f$1$0.0.4$2"}},
        {{{0x0000FF, 0x101010}, {0xFF0000, 0}},
         "\"0000FF-101010|FF0000\"",
         {"01$1$0.0.1$1", "A$" + kCode33, kCodeBlock, "中$0f$1$0.0.4$2"}},
    };
    for (const Case& c : cases) {
        SetColors(c.colors);
        EXPECT_EQ(m_page->ColorField()->GetValue().utf8_string(), c.field);
        CutMany("1", "1");
        EXPECT_EQ(m_page->ListLines(), c.lines) << c.field;
    }
    // No colours: the picture as it is, and no white pixels to cut; the list stays.
    SetColors({});
    EXPECT_TRUE(m_page->ColorField()->GetValue().empty());
    EXPECT_EQ(PictureColorAt(m_page->Binar()->Working(), 0, 0), 0x808080u);
    CutMany("1", "1");
    EXPECT_EQ(m_page->ListLines().size(), 4u);

    // One glyph: every red pixel in one bounding box, listed as the bare code.
    SetColors({{0x0000FF, 0}});
    m_page->OnOneGlyph();
    Lines lines = m_page->ListLines();
    ASSERT_EQ(lines.size(), 1u);
    GlyphMatrix glyph;
    ASSERT_TRUE(DecodeGlyph(lines[0], &glyph));
    EXPECT_EQ(glyph.width, 16);
    EXPECT_EQ(glyph.height, 6);
}

TEST_F(DictTest, OnlyThePartOfThePictureTheControlShowsIsCut) {
    MakePage();
    const wxSize shown = m_page->Binar()->GetClientSize();
    BgrImage picture;
    ASSERT_TRUE(picture.Create(shown.x + 20, shown.y + 20, 4));
    auto red = [&](int x, int y) { picture.bits[picture.Stride() * y + 4 * x + 2] = 0xFF; };
    red(1, 1);
    red(shown.x - 1, shown.y - 1);
    red(shown.x + 5, 2); // right of the control
    red(2, shown.y + 5); // below it
    m_page->OnClipBitmap(&picture);
    SetColors({{0x0000FF, 0}});
    m_page->OnOneGlyph();
    Lines lines = m_page->ListLines();
    ASSERT_EQ(lines.size(), 1u);
    GlyphMatrix glyph;
    ASSERT_TRUE(DecodeGlyph(lines[0], &glyph));
    EXPECT_EQ(glyph.width, shown.x - 1);
    EXPECT_EQ(glyph.height, shown.y - 1);
}

TEST_F(DictTest, SpacingDialogRefusesFieldsThatAreNoNumber) {
    CRowColDlgSet dialog(nullptr, m_shell.dialogs);
    EXPECT_EQ(dialog.RowField()->GetValue(), "1");
    EXPECT_EQ(dialog.ColField()->GetValue(), "1");
    for (const char* bad : {"", "x", "-1", "99999999999"}) {
        dialog.RowField()->ChangeValue(bad);
        EXPECT_FALSE(dialog.ReadFields()) << bad;
    }
    EXPECT_EQ(Boxes(), Lines(4, "请输入一个正整数。"));
    dialog.RowField()->ChangeValue("3");
    dialog.ColField()->ChangeValue(" 7 ");
    EXPECT_TRUE(dialog.ReadFields());
    EXPECT_EQ(dialog.rowSpacing, 3u);
    EXPECT_EQ(dialog.colSpacing, 7u);
}

TEST_F(DictTest, GlyphTextsAreCheckedBeforeAnythingChanges) {
    MakePage();
    struct Case {
        std::string text;
        std::string box; // "" when accepted
    } cases[] = {
        {"", "请定义一个合法的文字"},
        {"a.b", "定义的文字不能包含(.$)字符"},
        {"$", "定义的文字不能包含(.$)字符"},
        {std::string(19, 'x'), ""},
        {std::string(20, 'x'), "请定义一个合法的文字"},
        {"一二三四五六七八九十", "请定义一个合法的文字"}, // 20 bytes in GBK
        {"一二三四五六七八九x", ""},                      // 19 bytes in GBK
    };
    for (const Case& c : cases) {
        m_shell.dialogs.ClearBoxes();
        Define("13$1$0.0.3$5", c.text);
        if (c.box.empty()) {
            EXPECT_TRUE(Boxes().empty()) << c.text;
            EXPECT_EQ(m_page->Dict().at("13$1$0.0.3$5"), c.text);
            // Put the line back for the next case.
            Select(c.text + "$13$1$0.0.3$5");
            m_page->List()->SetString(m_page->List()->GetSelection(), "13$1$0.0.3$5");
        } else {
            EXPECT_EQ(Boxes(), Lines{c.box}) << c.text;
        }
    }
    m_shell.dialogs.ClearBoxes();
    m_page->List()->SetSelection(wxNOT_FOUND);
    m_page->TextField()->ChangeValue("A");
    m_page->OnAddText();
    m_page->OnDelete();
    EXPECT_EQ(Boxes(), (Lines{"请先在列表选择一条文字描述", "请先在列表选择一条文字描述"}));
    m_shell.dialogs.ClearBoxes();
    m_page->List()->Clear();
    m_page->OnAddText();
    EXPECT_EQ(Boxes(), Lines{"请先制作字库"});
}

TEST_F(DictTest, RedefiningReplacesTheTextInPlaceAndDeletingRemovesTheLine) {
    MakePage();
    Define("A$" + kCode33, "B");
    // The replaced line keeps its place although it would sort elsewhere now.
    EXPECT_EQ(m_page->ListLines(), (Lines{"13$1$0.0.3$5", "B$" + kCode33, "中$0f$1$0.0.4$2"}));
    Select("13$1$0.0.3$5");
    m_page->OnDelete();
    EXPECT_EQ(m_page->ListLines(), (Lines{"B$" + kCode33, "中$0f$1$0.0.4$2"}));
    EXPECT_EQ(ReadFileBytes(m_dictFile), Utf8ToGbk("中$0f$1$0.0.4$2\r\nB$" + kCode33 + "\r\n"));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DictTest, ADamagedDictionaryIsReportedAndNeverWrittenOver) {
    WriteFileBytes(m_dictFile, BadBytes());
    MakePage(); // the report waits until the page is up
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("第2行"), std::string::npos) << Boxes()[0];
    EXPECT_NE(Boxes()[0].find(m_dictFile), std::string::npos);
    EXPECT_TRUE(m_page->ListLines().empty());

    m_shell.dialogs.ClearBoxes();
    Clip();
    SetColors({{0x0000FF, 0}});
    CutMany("1", "1");
    Define(kCodeBlock, "X");
    EXPECT_EQ(Boxes(), Lines{"字库文件有错误，修改没有写入该文件，请用\"字库另存为\"保存"});
    EXPECT_EQ(m_page->ListLines(), (Lines{kCode33, "X$" + kCodeBlock}));
    Select(kCode33);
    m_page->OnDelete();
    EXPECT_EQ(ReadFileBytes(m_dictFile), BadBytes());

    // The work can still be kept under another name.
    m_shell.dialogs.ClearBoxes();
    const std::string other = (m_dir / "kept").string();
    SetFileChooser([&](wxWindow*, bool save) { return save ? other : m_dictFile; });
    m_page->OnSaveAs();
    EXPECT_EQ(Boxes(), Lines{"保存成功"});
    EXPECT_EQ(ReadFileBytes(other + ".txt"), "X$" + kCodeBlock + "\r\n");

    // Opening or reading it again reports it again at once.
    m_shell.dialogs.ClearBoxes();
    m_page->OnOpen();
    m_page->OnReload();
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(ReadFileBytes(m_dictFile), BadBytes());
}

TEST_F(DictTest, SaveAsKeepsTheCurrentPathAndAWriteFailureIsReported) {
    MakePage();
    const std::string copy = (m_dir / "copy.txt").string();
    SetFileChooser([&](wxWindow*, bool save) { return save ? copy : std::string(); });
    m_page->OnSaveAs();
    EXPECT_EQ(ReadFileBytes(copy), SampleBytes());
    Define("13$1$0.0.3$5", "N");
    EXPECT_EQ(ReadFileBytes(copy), SampleBytes()); // later changes go to the path field's file
    EXPECT_NE(ReadFileBytes(m_dictFile), SampleBytes());
    EXPECT_EQ(m_page->DictPath(), m_dictFile);
    EXPECT_EQ(Boxes(), Lines{"保存成功"});

    m_shell.dialogs.ClearBoxes();
    SetFileChooser([&](wxWindow*, bool) { return (m_dir / "no" / "such.txt").string(); });
    m_page->OnSaveAs();
    EXPECT_EQ(Boxes(), Lines{"保存失败"});

    // A dictionary in a folder that does not exist: the definition stays listed, the failure
    // is reported.
    m_shell.dialogs.ClearBoxes();
    m_page->OnOpen();
    EXPECT_TRUE(m_page->ListLines().empty());
    Clip();
    SetColors({{0x0000FF, 0}});
    m_page->OnOneGlyph();
    Define(m_page->ListLines().at(0), "Z");
    EXPECT_EQ(Boxes(), Lines{"保存失败"});
    EXPECT_EQ(m_page->Dict().size(), 1u);
}

TEST_F(DictTest, OpenRemembersThePathAndReadingAgainFollowsTheFile) {
    MakePage();
    const std::string other = (m_dir / "other.txt").string();
    WriteFileBytes(other, "Q$" + kCode33 + "\n");
    SetFileChooser([&](wxWindow*, bool save) { return save ? std::string() : other; });
    m_page->OnOpen();
    std::string remembered;
    ASSERT_TRUE(GetConfigValue("dictpath", &remembered));
    EXPECT_EQ(remembered, other);
    EXPECT_EQ(m_page->DictPath(), other);
    EXPECT_EQ(m_page->ListLines(), Lines{"Q$" + kCode33});

    WriteFileBytes(other, "R$" + kCode33 + "\r\n");
    m_page->OnReload();
    EXPECT_EQ(m_page->ListLines(), Lines{"R$" + kCode33});
    std::filesystem::remove(other);
    m_page->OnReload(); // a file that is gone is not read
    EXPECT_EQ(m_page->ListLines(), Lines{"R$" + kCode33});
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DictTest, ListsLinesByCharacterWithAsciiLettersWithoutCase) {
    // In the file (and the dictionary) the lines follow their codes' bytes.
    WriteFileBytes(m_dictFile,
                   Utf8ToGbk("字$01$1$0.0.1$1\r\nb$03$1$0.0.2$2\r\nB$0f$1$0.0.4$2\r\n"
                             "13$1$0.0.3$5\r\n_$1f$1$0.0.5$3\r\na$ff0f$1$0.0.12$4\r\n"));
    MakePage();
    const Lines sorted{"13$1$0.0.3$5",   "_$1f$1$0.0.5$3", "a$ff0f$1$0.0.12$4",
                       "b$03$1$0.0.2$2", "B$0f$1$0.0.4$2", "字$01$1$0.0.1$1"};
    EXPECT_EQ(m_page->ListLines(), sorted);

    // "编辑字库" reads the file again into the same order, with nothing selected.
    m_page->List()->SetSelection(2);
    m_page->OnReload();
    EXPECT_EQ(m_page->ListLines(), sorted);
    EXPECT_EQ(m_page->List()->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(m_page->List()->FindString("A$FF0F$1$0.0.12$4"), 2);
    EXPECT_EQ(m_page->List()->FindString("A$FF0F$1$0.0.12$4", true), wxNOT_FOUND);
}

TEST_F(DictTest, DeletingKeepsTheSelectionOnItsLine) {
    MakePage(); // 13$1$0.0.3$5, A$33$1$0.0.4$3, 中$0f$1$0.0.4$2
    CDictListBox* list = m_page->List();
    struct Case {
        int selected, deleted;
        int after; // the selection afterwards
    } cases[] = {{2, 0, 1}, {0, 2, 0}, {1, 1, wxNOT_FOUND}, {wxNOT_FOUND, 1, wxNOT_FOUND}};
    for (const Case& c : cases) {
        list->SetLines({"13$1$0.0.3$5", "A$33$1$0.0.4$3", "中$0f$1$0.0.4$2"});
        list->SetSelection(c.selected);
        const std::string kept = c.after == wxNOT_FOUND ? "" : list->Lines()[c.selected];
        list->Delete(c.deleted);
        EXPECT_EQ(list->GetCount(), 2u);
        ASSERT_EQ(list->GetSelection(), c.after) << c.selected << " " << c.deleted;
        if (c.after != wxNOT_FOUND) {
            EXPECT_EQ(list->Lines()[c.after], kept);
        }
    }
}

TEST_F(DictTest, ALineClickedAndDoubleClickedShowsItsGlyph) {
    MakePage();
    CDictListBox* list = m_page->List();
    const wxRect row = list->GetItemRect(1); // A$33$1$0.0.4$3
    ASSERT_FALSE(row.IsEmpty());
    m_host->Raise();
    wxUIActionSimulator sim;
    sim.MouseMove(list->ClientToScreen(row.GetPosition() + wxPoint(10, row.height / 2)));
    sim.MouseDblClick();
    ASSERT_TRUE(WaitFor([&] { return m_view->Tabs()->GetPageCount() == 1; }));
    EXPECT_EQ(list->GetSelection(), 1);
    EXPECT_EQ(Caption(0), "文字");
    EXPECT_EQ(Page(0)->Picture().width, 15);
}

TEST_F(DictTest, DoubleClickShowsTheGlyphInTheSnapshotFrame) {
    MakePage();
    Select("A$" + kCode33);
    m_page->OnListDoubleClick();
    ASSERT_EQ(m_view->Tabs()->GetPageCount(), 1u);
    EXPECT_EQ(Caption(0), "文字");
    EXPECT_EQ(Page(0)->Picture().width, 15);
    EXPECT_EQ(Page(0)->Picture().height, 10);
}

TEST_F(DictTest, TestButtonHandsPathAndColoursToTheTestDialog) {
    MakePage();
    m_page->OnTest();
    CFontTest* test = m_page->FontTest();
    EXPECT_TRUE(test->IsShown());
    EXPECT_EQ(test->Field(CFontTest::IDC_PATH)->GetValue().utf8_string(), m_dictFile);
    EXPECT_EQ(test->Field(CFontTest::IDC_COLOR)->GetValue().utf8_string(), "\"FFFFFF\"");
    test->OnClose();
    SetColors({{0x0000FF, 0x101010}});
    m_page->OnTest();
    EXPECT_EQ(test->Field(CFontTest::IDC_COLOR)->GetValue().utf8_string(), "\"0000FF-101010\"");
    test->OnClose();
    EXPECT_FALSE(test->IsShown());
}

TEST_F(DictTest, ThePaneHostsTheEditorAndHandsItTheCheckedColours) {
    auto* page = dynamic_cast<CFontDlg*>(m_pane->DictPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(m_pane->Pages()->GetPageText(2).utf8_string(), "制作字库");
    m_pane->PickList()->SetPoint(0, 3, 4, 0x0000FF);
    m_pane->PickList()->SetAllOffsets(0x000010);
    m_pane->PickList()->ClickCell(0, 0);
    EXPECT_TRUE(WaitFor(
        [&] { return page->ColorField()->GetValue().utf8_string() == "\"0000FF-000010\""; }));
    m_pane->PickList()->ClearRows();
    page->SetColorPoints({});
}

TEST_F(DictTest, TheClipButtonFillsThePictureFromTheScreen) {
    MakePage();
    CSnapCipWnd* clip = m_page->ClipWindow();
    ASSERT_NE(clip, nullptr);
    m_page->OnClip();
    EXPECT_TRUE(clip->IsShown());
    clip->OnPress({10, 10});
    clip->OnMove({50, 40}, true);
    clip->OnRelease({50, 40});
    clip->OnDoubleClick();
    EXPECT_FALSE(clip->IsShown());
    EXPECT_TRUE(m_page->PictureLoaded());
    EXPECT_EQ(m_page->Binar()->Working().width, 40);
    EXPECT_EQ(m_page->Binar()->Working().height, 30);
}

} // namespace

// "打开字库" on a file that is no dictionary says why nothing was listed, naming the file.
TEST_F(DictTest, OpeningAMalformedDictionarySaysWhy) {
    MakePage();
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"bad_line.txt", BadBytes()},
        {"words.txt", "这不是字库\r\n只是几行文字\r\n"},
        {"picture.txt", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"gbk_garbage.txt", "\xFF\xFE\x81\x30$1$0.0.4$3\r\n"},
        {"blank_lines.txt", "\r\n  \r\n\r\n"},
    };
    wxWindow* open = wxWindow::FindWindowById(CFontDlg::IDC_OPEN, m_page);
    ASSERT_NE(open, nullptr);
    std::string chosen;
    SetFileChooser([&](wxWindow*, bool) { return chosen; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chosen = (m_dir / c.name).string();
        WriteFileBytes(chosen, c.bytes);
        m_shell.dialogs.ClearBoxes();
        m_host->Raise();
        testing_support::ClickOnScreen(open);
        EXPECT_TRUE(WaitFor([&] { return !Boxes().empty(); }, 5));
        EXPECT_TRUE(m_page->ListLines().empty());
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_NE(Boxes()[0].find(chosen), std::string::npos) << Boxes()[0];
    }
}
