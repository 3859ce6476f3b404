#include <cstdio>
#include <memory>

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include "editor/code_print.h"
#include "editor/vemt_view.h"
#include "platform/ui_helpers.h"
#include "shell_fixture.h"
#include "tests/support/test_support.h"

using shell_test::PumpUntil;
using shell_test::ShellTest;

namespace {

// What the print dialog offered when it came up.
struct DialogSeen {
    bool shown = false;
    bool supportsSelection = false;
    bool hasSelection = false;
};

// Polls for the print dialog inside its own loop and clicks its Print button once the file
// printer is chosen.
gboolean ClickPrintWhenReady(gpointer data) {
    auto* seen = static_cast<DialogSeen*>(data);
    GList* windows = gtk_window_list_toplevels();
    GtkPrintUnixDialog* dialog = nullptr;
    for (GList* it = windows; it; it = it->next)
        if (GTK_IS_PRINT_UNIX_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data)))
            dialog = GTK_PRINT_UNIX_DIALOG(it->data);
    g_list_free(windows);
    if (!dialog || !gtk_print_unix_dialog_get_selected_printer(dialog))
        return G_SOURCE_CONTINUE;
    GtkWidget* print = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    if (!print || !gtk_widget_get_sensitive(print))
        return G_SOURCE_CONTINUE;
    seen->shown = true;
    seen->supportsSelection = gtk_print_unix_dialog_get_support_selection(dialog);
    seen->hasSelection = gtk_print_unix_dialog_get_has_selection(dialog);
    gtk_button_clicked(GTK_BUTTON(print));
    return G_SOURCE_REMOVE;
}

std::string Row(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "row%03d", n);
    return text;
}

struct PrintCase {
    const char* name;
    int firstLine; // selected lines, counted from 0; -1 for no selection
    int lastLine;
    int firstRow; // rows the PDF must hold, and none outside them
    int lastRow;
};

} // namespace

TEST_F(ShellTest, CtrlPPrintsEveryPageOrOnlyTheSelectionToAPdf) {
    std::string script;
    for (int i = 1; i <= 200; ++i)
        script += "print('" + Row(i) + "')\n";
    std::string path = (m_temp / "long.lua").string();
    testing_support::WriteFileBytes(path, script);
    ASSERT_EQ(m_frame->OpenDocumentAtLine(path, 0, kDocScript), 1);
    auto* view = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_NE(view, nullptr);
    wxStyledTextCtrl* editor = view->GetCtrl();

    const PrintCase cases[] = {
        {"whole script", -1, -1, 1, 200},
        {"selection", 49, 58, 50, 59},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string pdf = (m_temp / (std::string(c.name) + ".pdf")).string();
        PresetPrintToFile(pdf);
        if (c.firstLine < 0)
            editor->SetEmptySelection(0);
        else
            editor->SetSelection(editor->PositionFromLine(c.firstLine),
                                 editor->GetLineEndPosition(c.lastLine));
        m_frame->Raise();
        editor->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == editor; }));

        DialogSeen seen;
        guint poll = g_timeout_add(50, ClickPrintWhenReady, &seen);
        wxUIActionSimulator sim;
        sim.KeyDown('P', wxMOD_CONTROL);
        sim.KeyUp('P', wxMOD_CONTROL);
        bool printed = PumpUntil(
            [&] {
                return seen.shown && std::filesystem::exists(pdf) &&
                       !view->GetPageStarts().empty() &&
                       testing_support::CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null")
                               .find("Pages:") != std::string::npos;
            },
            60000);
        if (!seen.shown)
            g_source_remove(poll);
        ASSERT_TRUE(printed);
        EXPECT_TRUE(seen.supportsSelection);
        EXPECT_EQ(seen.hasSelection, c.firstLine >= 0);

        // One PDF page per recorded page start, every page with code on it.
        size_t pages = view->GetPageStarts().size();
        std::string info = testing_support::CommandOutput("pdfinfo '" + pdf + "'");
        size_t field = info.find("Pages:");
        ASSERT_NE(field, std::string::npos) << info;
        EXPECT_EQ(std::atoi(info.c_str() + field + 6), static_cast<int>(pages)) << info;
        if (c.firstLine < 0) {
            EXPECT_GE(pages, 3u);
        }
        for (size_t page = 1; page <= pages; ++page)
            EXPECT_NE(testing_support::CommandOutput("pdftotext -f " + std::to_string(page) +
                                                     " -l " + std::to_string(page) + " '" + pdf +
                                                     "' -")
                          .find("row"),
                      std::string::npos)
                << "page " << page;
        std::string text = testing_support::CommandOutput("pdftotext '" + pdf + "' -");
        if (const char* keep = std::getenv("QUOBIN_KEEP_PRINT"))
            std::filesystem::copy_file(pdf, std::string(keep) + "/" + c.name + ".pdf",
                                       std::filesystem::copy_options::overwrite_existing);
        for (int row = 1; row <= 200; ++row) {
            bool inside = row >= c.firstRow && row <= c.lastRow;
            EXPECT_EQ(text.find(Row(row)) != std::string::npos, inside) << Row(row);
        }
    }
}

TEST_F(ShellTest, PageSetupMarginsComeFromTheProfileSection) {
    wxConfigBase* config = wxConfigBase::Get();
    config->Write("/PageSetup/LeftMargin", 2500);
    config->Write("/PageSetup/TopMargin", 1000);
    PrintMargins margins;
    margins.right = 700;
    LoadPrintMargins("PageSetup", &margins);
    EXPECT_EQ(margins.left, 2500);
    EXPECT_EQ(margins.top, 1000);
    EXPECT_EQ(margins.right, 700); // absent: the current value stays
    EXPECT_EQ(margins.bottom, 0);
    margins.bottom = 1200;
    SavePrintMargins("PageSetup", margins);
    EXPECT_EQ(config->ReadLong("/PageSetup/BottomMargin", -1), 1200);
    EXPECT_EQ(config->ReadLong("/PageSetup/RightMargin", -1), 700);
}
