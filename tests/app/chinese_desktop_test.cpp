// The program on a Chinese desktop (LANG=zh_CN.UTF-8): GTK's own dialogs speak Chinese, and
// message boxes carry the stock texts of the Chinese catalogues.
#include <chrono>
#include <clocale>
#include <functional>
#include <memory>

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include "platform/command_ids.h"
#include "platform/dialogs.h"
#include "shell_fixture.h"
#include "tests/support/desktop_language.h"

using shell_test::ShellTest;

namespace {

using Clock = std::chrono::steady_clock;

// The texts of a list's rows (every text column).
void CollectRows(GtkTreeView* view, std::vector<std::string>* texts) {
    GtkTreeModel* model = gtk_tree_view_get_model(view);
    GtkTreeIter row;
    if (!model || !gtk_tree_model_get_iter_first(model, &row))
        return;
    do {
        for (int column = 0; column < gtk_tree_model_get_n_columns(model); ++column) {
            if (gtk_tree_model_get_column_type(model, column) != G_TYPE_STRING)
                continue;
            gchar* text = nullptr;
            gtk_tree_model_get(model, &row, column, &text, -1);
            if (text)
                texts->push_back(text);
            g_free(text);
        }
    } while (gtk_tree_model_iter_next(model, &row));
}

// Every text the widget and its children show: labels and list rows.
void CollectTexts(GtkWidget* widget, std::vector<std::string>* texts) {
    if (GTK_IS_LABEL(widget))
        texts->push_back(gtk_label_get_text(GTK_LABEL(widget)));
    if (GTK_IS_TREE_VIEW(widget))
        CollectRows(GTK_TREE_VIEW(widget), texts);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                CollectTexts(child, static_cast<std::vector<std::string>*>(data));
            },
            texts);
}

bool HasText(const std::vector<std::string>& texts, const std::string& wanted) {
    for (const std::string& text : texts)
        if (text.find(wanted) != std::string::npos)
            return true;
    return false;
}

// Watches, from inside a GTK dialog's own loop, for a shown dialog of one kind; once every
// wanted text is in it (or the time is up) it keeps the dialog's texts and answers it.
struct DialogWatch {
    std::function<bool(GtkWidget*)> isDialog;
    std::vector<std::string> wanted;
    int response = GTK_RESPONSE_CANCEL;
    std::vector<std::string> texts;
    bool answered = false;
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);

    static gboolean Poll(gpointer data) {
        auto* watch = static_cast<DialogWatch*>(data);
        GtkWidget* dialog = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* it = windows; it; it = it->next)
            if (watch->isDialog(GTK_WIDGET(it->data)) &&
                gtk_widget_get_mapped(GTK_WIDGET(it->data)))
                dialog = GTK_WIDGET(it->data);
        g_list_free(windows);
        if (!dialog)
            return G_SOURCE_CONTINUE;
        watch->texts.clear();
        CollectTexts(dialog, &watch->texts);
        bool complete = true;
        for (const std::string& text : watch->wanted)
            complete = complete && HasText(watch->texts, text);
        if (!complete && Clock::now() < watch->deadline)
            return G_SOURCE_CONTINUE;
        watch->answered = true;
        gtk_dialog_response(GTK_DIALOG(dialog), watch->response);
        return G_SOURCE_REMOVE;
    }

    // Watches while show() runs the dialog modally; true when the watch answered it.
    template <typename Show> bool During(Show show) {
        guint poll = g_timeout_add(50, Poll, this);
        show();
        if (!answered)
            g_source_remove(poll);
        return answered;
    }
};

// Every wanted text was in the dialog, and not the English one.
void ExpectChinese(const DialogWatch& watch, const char* english) {
    std::string all;
    for (const std::string& text : watch.texts)
        all += text + "|";
    for (const std::string& text : watch.wanted)
        EXPECT_TRUE(HasText(watch.texts, text)) << text << " in " << all;
    EXPECT_FALSE(HasText(watch.texts, english)) << all;
}

class ChineseDesktopTest : public ShellTest {
protected:
    void BeforeStart() override {
        m_language = std::make_unique<testing_support::ScopedDesktopLanguage>("zh_CN.UTF-8");
    }
    void TearDown() override {
        ShellTest::TearDown();
        m_language.reset();
    }
    std::unique_ptr<testing_support::ScopedDesktopLanguage> m_language;
};

} // namespace

TEST_F(ChineseDesktopTest, FolderChooserAndPrintDialogSpeakChinese) {
    ASSERT_TRUE(testing_support::LocaleInstalled("zh_CN.UTF-8"))
        << "zh_CN.UTF-8 is not generated: run scripts/install-deps";

    // The folder chooser: its buttons and the places beside the folders.
    DialogWatch chooser;
    chooser.isDialog = [](GtkWidget* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w) != 0; };
    chooser.wanted = {"最近使用", "主目录", "取消", "打开"};
    ASSERT_TRUE(chooser.During([&] {
        std::string chosen;
        EXPECT_FALSE(MakeSystemDialogs()->ChooseFolder(m_frame, "选择项目目录", &chosen));
    }));
    ExpectChinese(chooser, "Cancel");

    // The print dialog of a script, from the print command: its pages, the file printer and its
    // buttons.
    std::string path = (m_temp / "print.lua").string();
    testing_support::WriteFileBytes(path, "print('hello')\n");
    ASSERT_EQ(m_frame->OpenDocumentAtLine(path, 0, kDocScript), 1);
    DialogWatch print;
    print.isDialog = [](GtkWidget* w) { return GTK_IS_PRINT_UNIX_DIALOG(w) != 0; };
    print.wanted = {"常规", "页面设置", "打印到文件", "取消", "打印"};
    ASSERT_TRUE(print.During([&] {
        wxCommandEvent command(wxEVT_MENU, WxId(ID_FILE_PRINT));
        m_frame->GetEventHandler()->ProcessEvent(command);
    }));
    ExpectChinese(print, "General");

    // The toolkit left the numbers as they were set.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "zh_CN.UTF-8");
}

// Message boxes say "确定" where the class library's catalogue says "确认".
TEST_F(ChineseDesktopTest, MessageBoxesCarryTheChineseStockTexts) {
    struct Case {
        long style;
        std::vector<std::string> labels; // OK, yes, no, cancel, as far as shown
        int answer;
    };
    const Case cases[] = {
        {wxOK | wxICON_INFORMATION, {"确定(_O)"}, wxOK},
        {wxOK | wxCANCEL, {"确定(_O)", "取消(_C)"}, wxCANCEL},
        {wxYES_NO | wxICON_QUESTION, {"是(_Y)", "否(_N)"}, wxNO},
        {wxYES_NO | wxCANCEL, {"是(_Y)", "否(_N)", "取消(_C)"}, wxYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels.front() + " ...");
        std::vector<std::string> labels;
        DialogWatch box;
        box.isDialog = [&](GtkWidget* w) {
            if (!GTK_IS_MESSAGE_DIALOG(w))
                return false;
            labels.clear();
            for (int response :
                 {GTK_RESPONSE_OK, GTK_RESPONSE_YES, GTK_RESPONSE_NO, GTK_RESPONSE_CANCEL})
                if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(w), response))
                    labels.push_back(gtk_button_get_label(GTK_BUTTON(button)));
            return true;
        };
        box.response = c.answer == wxOK    ? GTK_RESPONSE_OK
                       : c.answer == wxYES ? GTK_RESPONSE_YES
                       : c.answer == wxNO  ? GTK_RESPONSE_NO
                                           : GTK_RESPONSE_CANCEL;
        int answer = 0;
        ASSERT_TRUE(box.During(
            [&] { answer = MakeSystemDialogs()->MessageBox("确定重置吗?", c.style, m_frame); }));
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(answer, c.answer);
    }
}
