// The resource-package editor in the running program: a package opens as a document tab, its
// list shows the package's files, and the view's commands change the archive on disk.

#include "project/assets_view.h"

#include <map>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "base/gbk.h"
#include "project/assets_doc.h"
#include "project/assets_file_icon.h"
#include "project/assets_toolbar.h"
#include "project/core/project_create.h"
#include "tests/app/editor/screen_shot.h"
#include "tests/app/shell_fixture.h"
#include "tests/project/core/archive_entries.h"
#include "zip/zip.h"

namespace fs = std::filesystem;
using shell_test::PumpUntil;
using shell_test::PumpUntilQuiet;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

using project_test::WritePackage;

// Every entry of an archive as stored name -> data (folders with an empty value).
std::map<std::string, std::string> Entries(const std::string& package) {
    std::map<std::string, std::string> out;
    ZipHandle* zip = UnzipOpen(package);
    EXPECT_NE(zip, nullptr) << package;
    if (!zip)
        return out;
    ZipEntry e;
    UnzipGetItem(zip, -1, &e);
    for (int i = 0, n = e.index; i < n; i++) {
        UnzipGetItem(zip, i, &e);
        std::string data(e.unc_size, '\0');
        if (e.unc_size) {
            EXPECT_EQ(UnzipItem(zip, i, data.data(), e.unc_size), ZipOk);
        }
        out[e.name] = data;
    }
    UnzipClose(zip);
    return out;
}

wxBitmap Square(int pixels) {
    wxImage image(pixels, pixels);
    image.SetRGB(wxRect(0, 0, pixels, pixels), 10, 120, 200);
    return wxBitmap(image);
}

class AssetsViewTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        shell_test::ShellTest::SetUp();
        auto* assets = dynamic_cast<CAssetsDocTemplate*>(m_app->GetTemplates().assets);
        ASSERT_NE(assets, nullptr);
        assets->SetIconSource([this](const std::string& path, bool small) {
            std::string ext =
                path.substr(path.rfind('.') == std::string::npos ? path.size() : path.rfind('.'));
            m_iconRequests[ext + (small ? "/small" : "/large")]++;
            return ext == ".none" ? wxBitmap() : Square(small ? 24 : 48);
        });
        m_package = (m_temp / "工程" / "资源.rc").string();
        fs::create_directories(m_temp / "工程");
    }

    // Opens a package as a document tab through the program's ".rc" template.
    CAssetsView* Open(const std::string& path) {
        if (m_frame->OpenDocumentAtLine(path, 0, kDocAssets) != 1)
            return nullptr;
        EXPECT_TRUE(PumpUntilQuiet());
        wxString file = wxString::FromUTF8(path);
        for (wxDocument* doc : wxDocManager::GetDocumentManager()->GetDocumentsVector()) {
            if (doc->GetFilename() == file)
                return dynamic_cast<CAssetsView*>(doc->GetFirstView());
        }
        return nullptr;
    }

    CAssetsView* OpenDemo() {
        WritePackage(m_package, {{"res", "", true},
                                 {"res/b.png", "bbbb"},
                                 {"other/skip.txt", "x"},
                                 {Utf8ToGbk("res/图标.png"), std::string(1536, 'i')},
                                 {"res/sub/a.bmp", std::string(1000, 'a')},
                                 {"res/big.dat", std::string(3145728, 'z')}});
        return Open(m_package);
    }

    void Command(CAssetsView* view, int wxId) {
        wxCommandEvent event(wxEVT_MENU, wxId);
        view->GetWindow()->GetEventHandler()->ProcessEvent(event);
        EXPECT_TRUE(PumpUntilQuiet());
    }
    void Click(CAssetsView* view, int id) {
        for (wxButton* button : view->GetToolBar()->GetButtons()) {
            if (button->GetId() == id) {
                wxCommandEvent event(wxEVT_BUTTON, id);
                event.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(event);
            }
        }
        EXPECT_TRUE(PumpUntilQuiet());
    }
    void Select(CAssetsView* view, const std::vector<std::string>& names) {
        wxListCtrl* list = view->GetList();
        for (long i = 0; i < list->GetItemCount(); i++) {
            bool on = std::find(names.begin(), names.end(), list->GetItemText(i).utf8_string()) !=
                      names.end();
            list->SetItemState(i, on ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        }
    }
    std::string DiskFile(const std::string& name, const std::string& data) {
        fs::path p = m_temp / "disk" / name;
        fs::create_directories(p.parent_path());
        WriteFileBytes(p, data);
        return p.string();
    }

    std::string m_package;
    std::map<std::string, int> m_iconRequests;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(AssetsViewTest, OpensAsTabListingTheFilesBelowRes) {
    CAssetsView* view = OpenDemo();
    ASSERT_NE(view, nullptr);
    auto* tab = wxDynamicCast(view->GetFrame(), wxAuiMDIChildFrame);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetMDIParentFrame(), m_frame);
    EXPECT_EQ(tab->GetTitle().utf8_string(), "资源.rc");
    EXPECT_EQ(view->GetMode(), CAssetsView::kLargeIcons);
    EXPECT_EQ(view->GetList()->GetId(), IDC_RES_LIST);
    EXPECT_EQ(view->GetShownNames(), (Names{"b.png", "图标.png", "sub/a.bmp", "big.dat"}));
    EXPECT_TRUE(Boxes().empty());

    std::vector<std::string> labels;
    for (wxButton* button : view->GetToolBar()->GetButtons())
        labels.push_back(button->GetLabel().utf8_string());
    EXPECT_EQ(labels, (Names{"添加文件", "删除文件", "删除所有", "释放文件", "释放所有",
                             "大图标视图", "小图标视图", "详细视图"}));
    view->GetWindow()->SetSize(900, 400);
    EXPECT_TRUE(PumpUntil([&] { return view->GetList()->GetRect().width == 900; }));
    EXPECT_EQ(view->GetToolBar()->GetRect(), wxRect(0, 0, 900, 30));
    EXPECT_EQ(view->GetList()->GetRect(), wxRect(0, 30, 900, 370));
    EXPECT_EQ(view->GetToolBar()->GetButtons()[1]->GetRect(), wxRect(103, 1, 96, 28));
}

TEST_F(AssetsViewTest, NewPackageShowsAnEmptyList) {
    ASSERT_TRUE(CreateEmptyResPackage(m_package));
    CAssetsView* view = Open(m_package);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetList()->GetItemCount(), 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AssetsViewTest, DamagedPackageSaysSoInsteadOfPassingForEmpty) {
    WriteFileBytes(m_package, "PK\x03\x04 but nothing more");
    CAssetsView* view = Open(m_package);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetList()->GetItemCount(), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("已损坏"), std::string::npos) << Boxes()[0];
}

TEST_F(AssetsViewTest, ViewButtonsReloadAndAskEachIconOncePerSize) {
    CAssetsView* view = OpenDemo();
    ASSERT_NE(view, nullptr);
    Click(view, ID_RES_DETAILS);
    EXPECT_EQ(view->GetMode(), CAssetsView::kDetails);
    wxListCtrl* list = view->GetList();
    ASSERT_TRUE(list->InReportView());
    ASSERT_EQ(list->GetColumnCount(), 2);
    wxListItem column;
    list->GetColumn(0, column);
    EXPECT_EQ(column.GetText().utf8_string(), "文件名称");
    list->GetColumn(1, column);
    EXPECT_EQ(column.GetText().utf8_string(), "文件大小");
    std::vector<std::string> sizes;
    for (long i = 0; i < list->GetItemCount(); i++)
        sizes.push_back(list->GetItemText(i, 1).utf8_string());
    EXPECT_EQ(sizes, (Names{"4字节", "1KB", "1000字节", "3M"}));

    Click(view, ID_RES_SMALL_ICONS);
    EXPECT_EQ(view->GetMode(), CAssetsView::kSmallIcons);
    EXPECT_TRUE(list->HasFlag(wxLC_SMALL_ICON));
    Click(view, ID_RES_LARGE_ICONS);
    EXPECT_TRUE(list->HasFlag(wxLC_ICON));
    Click(view, ID_RES_DETAILS);
    EXPECT_EQ(view->GetShownNames(), (Names{"b.png", "图标.png", "sub/a.bmp", "big.dat"}));
    for (const char* key :
         {".png/small", ".png/large", ".bmp/small", ".bmp/large", ".dat/small", ".dat/large"})
        EXPECT_EQ(m_iconRequests[key], 1) << key;
    EXPECT_EQ(m_iconRequests.size(), 6u);
}

TEST_F(AssetsViewTest, AddFilesPutsThemIntoThePackage) {
    CAssetsView* view = OpenDemo();
    ASSERT_NE(view, nullptr);
    std::vector<std::string> chosen = {DiskFile("新图.png", "new"),
                                       (m_temp / "disk" / "gone.png").string(),
                                       DiskFile("noext", "plain")};
    m_dialogs.SetOpenChooser([&chosen](const std::string&, std::vector<std::string>* files) {
        *files = chosen;
        return true;
    });
    Click(view, ID_RES_ADD_FILES);
    EXPECT_EQ(view->GetShownNames(),
              (Names{"b.png", "图标.png", "sub/a.bmp", "big.dat", "新图.png", "noext"}));
    auto entries = Entries(m_package);
    EXPECT_EQ(entries[Utf8ToGbk("res/新图.png")], "new");
    EXPECT_EQ(entries["res/noext"], "plain");
    EXPECT_EQ(entries.count("res/gone.png"), 0u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AssetsViewTest, AddingAShownNameAsksBeforeReplacing) {
    CAssetsView* view = OpenDemo();
    ASSERT_NE(view, nullptr);
    Command(view, ID_RES_DETAILS);
    std::string file = DiskFile("B.PNG", std::string(2048, 'n'));
    m_dialogs.SetOpenChooser([&file](const std::string&, std::vector<std::string>* files) {
        files->push_back(file);
        return true;
    });
    std::string before = ReadFileBytes(m_package);
    Answer(wxNO);
    Command(view, ID_RES_ADD_FILES);
    ASSERT_EQ(Boxes(), Names{"文件B.PNG已经存在列表中，是否覆盖原有文件?"});
    EXPECT_EQ(ReadFileBytes(m_package), before);
    EXPECT_EQ(view->GetShownNames()[0], "b.png");

    Answer(wxYES);
    Command(view, ID_RES_ADD_FILES);
    EXPECT_EQ(Boxes().size(), 2u);
    // One item, renamed as the archive now names it, with the new size.
    EXPECT_EQ(view->GetShownNames(), (Names{"B.PNG", "图标.png", "sub/a.bmp", "big.dat"}));
    EXPECT_EQ(view->GetList()->GetItemText(0, 1).utf8_string(), "2KB");
    auto entries = Entries(m_package);
    EXPECT_EQ(entries.count("res/b.png"), 0u);
    EXPECT_EQ(entries["res/B.PNG"], std::string(2048, 'n'));
}

TEST_F(AssetsViewTest, DeleteFilesNeedsASelectionAndRemovesEntries) {
    CAssetsView* view = OpenDemo();
    ASSERT_NE(view, nullptr);
    std::string before = ReadFileBytes(m_package);
    Click(view, ID_RES_DELETE_FILES);
    EXPECT_EQ(Boxes(), Names{"请先选中要删除的文件"});
    EXPECT_EQ(ReadFileBytes(m_package), before);

    Select(view, {"图标.png", "sub/a.bmp"});
    Command(view, ID_RES_DELETE_FILES);
    EXPECT_EQ(view->GetShownNames(), (Names{"b.png", "big.dat"}));
    auto entries = Entries(m_package);
    EXPECT_EQ(entries.size(), 4u); // "res/", b.png, big.dat and the entry outside res/
    EXPECT_EQ(entries.count("res/sub/a.bmp"), 0u);
    EXPECT_EQ(entries.count("other/skip.txt"), 1u);
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(AssetsViewTest, FailedDeleteKeepsListAndPackageTruthful) {
    std::string payload = "PAYLOAD-" + std::string(64, 'p');
    WritePackage(m_package, {{"res/a.gz", payload}, {"res/b.png", "b"}});
    std::string bytes = ReadFileBytes(m_package);
    size_t at = bytes.find(payload);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 10] ^= 0x55; // the entry's data no longer matches its CRC
    WriteFileBytes(m_package, bytes);
    CAssetsView* view = Open(m_package);
    ASSERT_NE(view, nullptr);

    Select(view, {"b.png"});
    Command(view, ID_RES_DELETE_FILES);
    EXPECT_EQ(Boxes(), Names{"删除失败"});
    EXPECT_EQ(view->GetShownNames(), (Names{"a.gz", "b.png"}));
    EXPECT_EQ(ReadFileBytes(m_package), bytes);
}

TEST_F(AssetsViewTest, DeleteAllLeavesAValidEmptyArchive) {
    CAssetsView* view = OpenDemo();
    ASSERT_NE(view, nullptr);
    Command(view, ID_RES_SMALL_ICONS);
    Command(view, ID_RES_DELETE_ALL);
    EXPECT_EQ(view->GetList()->GetItemCount(), 0);
    EXPECT_EQ(view->GetMode(), CAssetsView::kSmallIcons);
    EXPECT_TRUE(Entries(m_package).empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AssetsViewTest, ExtractsChosenOrAllFilesIntoAFolder) {
    CAssetsView* view = OpenDemo();
    ASSERT_NE(view, nullptr);
    fs::path out = m_temp / "释放";
    fs::create_directories(out);
    int asked = 0;
    bool cancel = false;
    m_dialogs.SetFolderChooser([&](const std::string&, std::string* folder) {
        asked++;
        *folder = cancel ? "" : out.string();
        return !cancel;
    });
    Command(view, ID_RES_EXTRACT_FILES); // nothing selected: nothing asked
    EXPECT_EQ(asked, 0);

    Select(view, {"图标.png", "sub/a.bmp"});
    Click(view, ID_RES_EXTRACT_FILES);
    EXPECT_EQ(Boxes(), Names{"释放完成"});
    EXPECT_EQ(ReadFileBytes(out / "res/图标.png"), std::string(1536, 'i'));
    EXPECT_EQ(ReadFileBytes(out / "res/sub/a.bmp"), std::string(1000, 'a'));
    EXPECT_FALSE(fs::exists(out / "res/b.png"));

    cancel = true;
    Command(view, ID_RES_EXTRACT_ALL);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_FALSE(fs::exists(out / "res/b.png"));

    cancel = false;
    Command(view, ID_RES_EXTRACT_ALL);
    EXPECT_EQ(ReadFileBytes(out / "res/b.png"), "bbbb");
    EXPECT_EQ(ReadFileBytes(out / "other/skip.txt"), "x");

    WriteFileBytes(m_temp / "blocker", "a file, not a folder");
    out = m_temp / "blocker";
    Command(view, ID_RES_EXTRACT_ALL);
    EXPECT_EQ(Boxes(), (Names{"释放完成", "释放完成", "释放失败"}));
    EXPECT_EQ(asked, 4);
}

TEST_F(AssetsViewTest, ContextMenuOnTheListOnly) {
    CAssetsView* view = OpenDemo();
    ASSERT_NE(view, nullptr);
    view->GetWindow()->SetSize(600, 300);
    EXPECT_TRUE(PumpUntil([&] { return view->GetList()->GetRect().width == 600; }));
    wxListCtrl* list = view->GetList();
    wxPoint inside = list->ClientToScreen(wxPoint(20, 20));
    std::unique_ptr<wxMenu> menu = view->PrepareContextMenu(inside);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    for (wxMenuItem* item : menu->GetMenuItems())
        items.push_back(item->IsSeparator() ? "-" : item->GetItemLabelText().utf8_string());
    EXPECT_EQ(items, (Names{"添加文件", "-", "删除文件", "-", "删除所有", "-", "释放文件", "-",
                            "释放所有"}));
    EXPECT_NE(menu->FindItem(ID_RES_EXTRACT_ALL), nullptr);
    EXPECT_EQ(view->PrepareContextMenu(wxDefaultPosition), nullptr);
    EXPECT_EQ(view->PrepareContextMenu(view->GetToolBar()->ClientToScreen(wxPoint(5, 5))), nullptr);
}

TEST_F(AssetsViewTest, SavingWritesNothing) {
    CAssetsView* view = OpenDemo();
    ASSERT_NE(view, nullptr);
    std::string before = ReadFileBytes(m_package);
    wxDocument* doc = view->GetDocument();
    doc->Modify(true);
    EXPECT_TRUE(doc->OnSaveDocument(doc->GetFilename()));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->OnSaveDocument(""));
    EXPECT_TRUE(doc->Close());
    EXPECT_EQ(ReadFileBytes(m_package), before);
}

namespace {

// Where the bar shows no button: the gaps between its buttons and the room after the last, in
// screen coordinates.
std::vector<wxRect> GapsOfBar(CResToolBar* bar) {
    std::vector<wxRect> gaps;
    const std::vector<wxButton*>& buttons = bar->GetButtons();
    for (size_t i = 0; i < buttons.size(); i++) {
        const wxRect button = buttons[i]->GetScreenRect();
        const int end = i + 1 < buttons.size() ? buttons[i + 1]->GetScreenRect().GetLeft()
                                               : bar->GetScreenRect().GetRight() + 1;
        if (end > button.GetRight() + 1)
            gaps.emplace_back(button.GetRight() + 1, button.y, end - button.GetRight() - 1,
                              button.height);
    }
    return gaps;
}

// Every pixel of every rectangle on the screen has the colour; else `other` tells where one
// differs.
bool ScreenShows(const std::vector<wxRect>& rects, const wxColour& colour, std::string* other) {
    for (const wxRect& rect : rects) {
        const wxImage shown = screen_shot::Grab(rect);
        if (!shown.IsOk())
            return false;
        for (int y = 0; y < shown.GetHeight(); y++)
            for (int x = 0; x < shown.GetWidth(); x++)
                if (shown.GetRed(x, y) != colour.Red() || shown.GetGreen(x, y) != colour.Green() ||
                    shown.GetBlue(x, y) != colour.Blue()) {
                    *other = wxColour(shown.GetRed(x, y), shown.GetGreen(x, y), shown.GetBlue(x, y))
                                 .GetAsString(wxC2S_HTML_SYNTAX)
                                 .utf8_string() +
                             " at " + std::to_string(rect.x + x) + "," + std::to_string(rect.y + y);
                    return false;
                }
    }
    return true;
}

} // namespace

// The package's tab coming forward after a script's shows the bar's own background between its
// buttons, not what the script's editor left there.
TEST_F(AssetsViewTest, BarShowsItsBackgroundBetweenButtonsAfterATabSwitch) {
    std::string script = DiskFile("full.lua", "");
    std::string line = "-- " + std::string(300, 'W') + "\n";
    std::string text;
    for (int i = 0; i < 40; i++)
        text += line;
    WriteFileBytes(script, text);
    CAssetsView* view = OpenDemo();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(m_frame->OpenDocumentAtLine(script, 0, kDocScript), 1);
    ASSERT_TRUE(PumpUntil([] {
        wxView* active = GetActiveView();
        return active && active->GetDocument()->GetFilename().EndsWith("full.lua");
    }));
    wxAuiNotebook* documents = m_frame->GetClientWindow();
    wxAuiTabCtrl* strip = nullptr;
    int index = -1;
    ASSERT_TRUE(documents->FindTab(view->GetFrame(), &strip, &index));
    m_frame->Raise();
    ASSERT_TRUE(PumpUntilQuiet());
    const wxRect tab = strip->GetPage(static_cast<size_t>(index)).rect;
    wxUIActionSimulator sim;
    sim.MouseMove(strip->ClientToScreen(tab.GetPosition() + wxSize(tab.width / 3, tab.height / 2)));
    ASSERT_TRUE(PumpUntilQuiet());
    sim.MouseClick();
    ASSERT_TRUE(
        PumpUntil([&] { return GetActiveView() == view && view->GetWindow()->IsShownOnScreen(); }));
    ASSERT_TRUE(PumpUntilQuiet());
    CResToolBar* bar = view->GetToolBar();
    const std::vector<wxRect> gaps = GapsOfBar(bar);
    ASSERT_EQ(gaps.size(), bar->GetButtons().size());
    const wxColour background = bar->GetBackgroundColour();
    std::string other;
    EXPECT_TRUE(PumpUntil([&] { return ScreenShows(gaps, background, &other); }, 5000))
        << background.GetAsString(wxC2S_HTML_SYNTAX).utf8_string() << " expected, " << other;
}

TEST(AssetsFileIconTest, DesktopIconsComeInBothSizes) {
    for (const char* name : {"a.png", "sub/b.txt", "c.no-such-type", "README"}) {
        wxBitmap large = CSHGetFileInfo::GetFileIcon(name, false);
        wxBitmap small = CSHGetFileInfo::GetFileIcon(name, true);
        ASSERT_TRUE(large.IsOk()) << name;
        ASSERT_TRUE(small.IsOk()) << name;
        EXPECT_EQ(large.GetSize(), wxSize(48, 48)) << name;
        EXPECT_EQ(small.GetSize(), wxSize(24, 24)) << name;
    }
}
