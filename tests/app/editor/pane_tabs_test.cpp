// Pages chosen in the panes around the documents, by mouse as the author does: the active
// document stays what it was.

#include <string>

#include <wx/aui/auibook.h>
#include <wx/treectrl.h>

#include "app/output_wnd.h"
#include "editor/tool_help_wnd.h"
#include "editor_fixture.h"
#include "platform/view_tree.h"
#include "project/file_view.h"

using editor_test::EditorTest;
using editor_test::PumpUntil;

namespace {

// The centre of a notebook's tab on the screen; nothing until the tab has been laid out.
bool TabCentre(wxAuiNotebook* notebook, size_t page, wxPoint* centre) {
    wxAuiTabCtrl* tabs = nullptr;
    int index = 0;
    if (!notebook->FindTab(notebook->GetPage(page), &tabs, &index))
        return false;
    const wxRect rect = tabs->GetPage(static_cast<size_t>(index)).rect;
    if (rect.IsEmpty())
        return false;
    *centre = tabs->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    return true;
}

wxTreeItemId FindFunction(wxTreeCtrl* tree, const std::string& name) {
    wxTreeItemIdValue categories, functions;
    for (wxTreeItemId category = tree->GetFirstChild(tree->GetRootItem(), categories);
         category.IsOk(); category = tree->GetNextChild(tree->GetRootItem(), categories))
        for (wxTreeItemId item = tree->GetFirstChild(category, functions); item.IsOk();
             item = tree->GetNextChild(category, functions))
            if (tree->GetItemText(item).utf8_string() == name)
                return item;
    return wxTreeItemId();
}

} // namespace

TEST_F(EditorTest, PagesChosenInThePanesLeaveTheActiveDocument) {
    CvemtView* script = OpenBytes("a.lua", "x = 1\r\n");
    CvemtView* layout = OpenBytes("b.ui", "<a/>\r\n");
    ASSERT_TRUE(script && layout);
    wxAuiNotebook* documents = m_frame->GetClientWindow();
    documents->SetSelection(static_cast<size_t>(documents->GetPageIndex(script->GetFrame())));
    ASSERT_TRUE(PumpUntil([&] { return GetActiveView() == script; }));
    wxAuiNotebook* right = m_frame->GetRightTabs();
    wxAuiNotebook* output = m_frame->GetOutputWnd()->GetTabs();
    ASSERT_TRUE(PumpUntil([&] { return right->GetSelection() == 0; }));

    // The first double-click on a function fills the description page.
    auto* reference = dynamic_cast<CToolHelpWnd*>(right->GetPage(0));
    ASSERT_NE(reference, nullptr);
    CViewTree* tree = reference->GetTree();
    const wxTreeItemId tap = FindFunction(tree, "tap");
    ASSERT_TRUE(tap.IsOk());
    tree->EnsureVisible(tap);
    wxRect item;
    ASSERT_TRUE(PumpUntil([&] { return tree->GetBoundingRect(tap, item, true); }));
    m_frame->Raise();
    m_sim.MouseMove(tree->ClientToScreen(item.GetPosition() + wxPoint(4, item.height / 2)));
    m_sim.MouseDblClick();
    ASSERT_TRUE(PumpUntil([&] { return output->GetSelection() == 1; }));
    EXPECT_EQ(GetActiveView(), script);
    EXPECT_EQ(right->GetSelection(), 0);

    // Tabs clicked in the panes.
    struct Click {
        const char* name;
        wxAuiNotebook* notebook;
        size_t page;
    };
    const Click clicks[] = {
        {"输出 → 调试", output, 0},
        {"输出 → 功能说明", output, 1},
        {"UI工具箱", right, 1},
        {"常用命令", right, 0},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.name);
        wxPoint centre;
        ASSERT_TRUE(PumpUntil([&] { return TabCentre(click.notebook, click.page, &centre); }));
        m_sim.MouseMove(centre);
        m_sim.MouseClick();
        ASSERT_TRUE(PumpUntil(
            [&] { return click.notebook->GetSelection() == static_cast<int>(click.page); }));
        EXPECT_EQ(GetActiveView(), script);
    }
}

// A document's tab clicked hands the keyboard to that document's editor, wherever it was (in a
// pane, or in the other document's editor): a key typed next goes into the clicked document.
TEST_F(EditorTest, ClickingADocumentTabGivesItsEditorTheKeyboard) {
    CvemtView* first = OpenBytes("first.lua", "");
    CvemtView* second = OpenBytes("second.lua", "");
    CvemtView* layout = OpenBytes("third.ui", "");
    ASSERT_TRUE(first && second && layout);
    wxAuiNotebook* documents = m_frame->GetClientWindow();
    wxWindow* explorer = m_frame->GetFileView();
    struct Click {
        const char* name;
        wxWindow* focusedBefore; // null: the editor focused last
        CvemtView* view;
        const char* typed;
    };
    const Click clicks[] = {
        {"the explorer, then the first tab", explorer, first, "a"},
        {"the second tab", nullptr, second, "b"},
        {"the layout's tab", nullptr, layout, "c"},
        {"the output pane, then the second tab", m_frame->GetOutputWnd(), second, "d"},
        {"the first tab", nullptr, first, "e"},
    };
    m_frame->Raise();
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.name);
        if (click.focusedBefore) {
            click.focusedBefore->SetFocus();
            ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() != nullptr; }));
        }
        const size_t page = static_cast<size_t>(documents->GetPageIndex(click.view->GetFrame()));
        wxPoint centre;
        ASSERT_TRUE(PumpUntil([&] { return TabCentre(documents, page, &centre); }));
        m_sim.MouseMove(centre);
        m_sim.MouseClick();
        CScintillaCtrl* editor = click.view->GetEditor();
        EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == editor; }))
            << "focus on "
            << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName()
                                      : L"nothing");
        Type(click.typed);
        EXPECT_TRUE(
            PumpUntil([&] { return editor->GetAllText().find(click.typed) != std::string::npos; }));
    }
    for (CvemtView* view : {first, second, layout})
        view->GetDocument()->Modify(false);
}
