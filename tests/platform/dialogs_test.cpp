#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "tests/support/event_pump.h"
#include "tests/support/gtk_chooser.h"
#include "tests/support/window_manager.h"

namespace {

using testing_support::PumpUntil;

// The message box GTK shows, once mapped; null before.
GtkMessageDialog* ShownMessageBox() {
    GtkMessageDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it; it = it->next)
        if (GTK_IS_MESSAGE_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data)))
            found = GTK_MESSAGE_DIALOG(it->data);
    g_list_free(windows);
    return found;
}

unsigned long XWindow(GtkWidget* widget) {
    GdkWindow* window = gtk_widget_get_window(widget);
    return window ? gdk_x11_window_get_xid(window) : 0;
}

// What a box shows: its width, the title's and a text line's size in its font, and how many
// lines each label of the text takes.
struct BoxLook {
    int width = 0;
    int titleWidth = 0;
    int lineHeight = 0;
    std::vector<int> labelLines;
};

BoxLook Look(GtkMessageDialog* dialog) {
    BoxLook look;
    look.width = gdk_window_get_width(gtk_widget_get_window(GTK_WIDGET(dialog)));
    PangoLayout* title = gtk_widget_create_pango_layout(GTK_WIDGET(dialog),
                                                        gtk_window_get_title(GTK_WINDOW(dialog)));
    pango_layout_get_pixel_size(title, &look.titleWidth, &look.lineHeight);
    g_object_unref(title);
    GList* labels =
        gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(dialog)));
    for (GList* it = labels; it; it = it->next)
        if (GTK_IS_LABEL(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data)))
            look.labelLines.push_back(
                pango_layout_get_line_count(gtk_label_get_layout(GTK_LABEL(it->data))));
    g_list_free(labels);
    return look;
}

void ClickOk(GtkMessageDialog* dialog) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    ASSERT_NE(button, nullptr);
    GtkAllocation at;
    gtk_widget_get_allocation(button, &at);
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(dialog)), &x, &y);
    int bx = 0, by = 0;
    gtk_widget_translate_coordinates(button, GTK_WIDGET(dialog), 0, 0, &bx, &by);
    wxUIActionSimulator sim;
    sim.MouseMove(x + bx + at.width / 2, y + by + at.height / 2);
    sim.MouseClick();
}

// Shows the box and, from inside its loop, looks at it until the look is as expected (GTK learns
// a new window's size a little after mapping it) or the time is up, once the window manager (if
// any) has taken it; then clicks its button.
BoxLook ShowAndLook(const std::string& text, bool managed,
                    const std::function<bool(const BoxLook&)>& expected, int* answer) {
    using Clock = std::chrono::steady_clock;
    BoxLook look;
    bool looked = false;
    bool unanswered = false;
    Clock::time_point lookedAt, clickedAt;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GtkMessageDialog* dialog = ShownMessageBox();
        if (!dialog)
            return;
        if (looked) {
            // A click that a loaded display lost is made again; a box that never takes one is
            // answered here, so that the test fails instead of waiting for ever.
            const auto now = Clock::now();
            if (now - lookedAt > std::chrono::seconds(30)) {
                unanswered = true;
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
            } else if (now - clickedAt > std::chrono::seconds(2)) {
                clickedAt = now;
                ClickOk(dialog);
            }
            return;
        }
        const bool late = Clock::now() > deadline;
        if (managed && !late && !testing_support::IsManaged(XWindow(GTK_WIDGET(dialog))))
            return;
        look = Look(dialog);
        if (!expected(look) && !late)
            return;
        looked = true;
        lookedAt = clickedAt = Clock::now();
        if (const char* folder = std::getenv("QUOBIN_SHOTS")) {
            std::string command = "import -window root '" + std::string(folder) + "/box_" +
                                  (managed ? "openbox_" : "bare_") + std::to_string(text.size()) +
                                  ".png'";
            EXPECT_EQ(std::system(command.c_str()), 0);
        }
        ClickOk(dialog);
    });
    timer.Start(20);
    *answer = MakeSystemDialogs()->MessageBox(text, wxOK | wxICON_INFORMATION);
    timer.Stop();
    EXPECT_TRUE(looked);
    EXPECT_FALSE(unanswered) << "the box took no click on its button";
    return look;
}

} // namespace

// Boxes with a short text are wide enough for their title beside a title bar's icon and three
// buttons (openbox showed "..." for "Quobin"), and a long line of Chinese is not wrapped inside
// a word: each line of the text stays one line.
TEST(MessageBox, IsAsWideAsItsTitleNeedsAndKeepsEachLineOfItsTextWhole) {
    const std::string tooLarge =
        "图片尺寸过大(40000x100)，最大支持32768x32768且不超过67108864像素:\n"
        "/home/作者/图片/截图.png";
    const struct {
        std::string text;
        int lines;
    } cases[] = {{"复制成功!", 1}, {"复制完成", 1}, {"打包成功", 1}, {tooLarge, 2}};
    std::unique_ptr<testing_support::WindowManager> manager;
    for (bool managed : {true, false}) {
        if (managed) {
            manager = std::make_unique<testing_support::WindowManager>();
            ASSERT_TRUE(manager->Started());
            ASSERT_TRUE(PumpUntil(&testing_support::WindowManager::Running, 30000));
        } else {
            manager.reset();
        }
        for (const auto& c : cases) {
            SCOPED_TRACE((managed ? "openbox: " : "no window manager: ") + c.text);
            // The title bar's font is larger and bold; its icon and buttons are about as wide
            // as it is high, which is more than a line of text.
            auto wideEnough = [](const BoxLook& look) {
                return look.width >= look.titleWidth * 6 / 5 + 4 * (look.lineHeight + 4);
            };
            auto expected = [&](const BoxLook& look) {
                return wideEnough(look) && look.labelLines == std::vector<int>{c.lines};
            };
            int answer = 0;
            BoxLook look = ShowAndLook(c.text, managed, expected, &answer);
            EXPECT_EQ(answer, wxOK);
            EXPECT_TRUE(wideEnough(look)) << look.width << " px";
            EXPECT_EQ(look.labelLines, std::vector<int>{c.lines});
        }
    }
}

namespace {

// The title of the first file chooser GTK maps while `choose` runs; it is cancelled then.
std::string ChooserTitle(const std::function<void()>& choose) {
    std::string title;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GList* windows = gtk_window_list_toplevels();
        for (GList* it = windows; it; it = it->next)
            if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) &&
                gtk_widget_get_mapped(GTK_WIDGET(it->data)) && title.empty()) {
                const char* shown = gtk_window_get_title(GTK_WINDOW(it->data));
                title = shown && *shown ? shown : "(none)";
                gtk_dialog_response(GTK_DIALOG(it->data), GTK_RESPONSE_CANCEL);
            }
        g_list_free(windows);
    });
    timer.Start(20);
    choose();
    timer.Stop();
    return title;
}

} // namespace

// Choosers asked for without a title (the screen tools' load, save and dictionary choosers)
// are titled in Chinese.
TEST(FileChooser, WithoutATitleGetsTheUsualChineseOne) {
    std::vector<std::string> paths;
    std::string path;
    EXPECT_EQ(ChooserTitle([&] {
                  EXPECT_FALSE(MakeSystemDialogs()->ChooseOpenFiles(
                      nullptr, "", "图片 (*.png)|*.png", false, &paths));
              }),
              "打开");
    EXPECT_EQ(ChooserTitle([&] {
                  EXPECT_FALSE(MakeSystemDialogs()->ChooseSaveFile(
                      nullptr, "", "字库文件 (*.txt)|*.txt", "", &path));
              }),
              "另存为");
    EXPECT_EQ(ChooserTitle([&] {
                  EXPECT_FALSE(MakeSystemDialogs()->ChooseOpenFiles(
                      nullptr, "选择图标", "图标 (*.png)|*.png", false, &paths));
              }),
              "选择图标");
}

namespace {

using testing_support::ActiveChooser;

// What became of a name typed into a chooser and Return pressed there.
struct Typed {
    bool answered = false; // the chooser answered with it
    int pressedButton = 0; // times GTK pressed its default button on the way
    std::string stayedIn;  // else: the folder the chooser showed afterwards
};

// Types `name` into the next chooser shown (its location entry) as a person does, waits until the
// entry shows it, presses Return. Should the chooser stay open, once it shows `folder` it is
// cancelled.
// Whether a popup window of this program is on the screen: the location entry's completion list
// takes a Return while it is shown (and presses the button itself).
bool PopupShown() {
    GList* windows = gtk_window_list_toplevels();
    bool shown = false;
    for (GList* it = windows; it; it = it->next)
        shown |= gtk_window_get_window_type(GTK_WINDOW(it->data)) == GTK_WINDOW_POPUP &&
                 gtk_widget_get_mapped(GTK_WIDGET(it->data));
    g_list_free(windows);
    return shown;
}

Typed TypeAndReturn(const std::string& name, const std::string& folder,
                    const std::function<bool()>& choose) {
    using Clock = std::chrono::steady_clock;
    Typed typed;
    int step = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    wxUIActionSimulator sim;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GtkWidget* dialog = ActiveChooser();
        if (!dialog)
            return;
        if (Clock::now() > deadline) {
            ADD_FAILURE() << "the chooser never took the keys (step " << step << ")";
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            return;
        }
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
        if (step == 0) {
            g_signal_connect_swapped(gtk_window_get_default_widget(GTK_WINDOW(dialog)), "activate",
                                     G_CALLBACK(+[](int* count) { ++*count; }),
                                     &typed.pressedButton);
            sim.Text("/"); // brings the open chooser's location entry up
            step = 1;
        } else if (step == 1 && focus && GTK_IS_ENTRY(focus) &&
                   gtk_entry_get_text(GTK_ENTRY(focus)) == std::string("/")) {
            sim.Text(name.substr(1).c_str());
            step = 2;
        } else if (step == 2 && focus && GTK_IS_ENTRY(focus) &&
                   gtk_entry_get_text(GTK_ENTRY(focus)) == name && !PopupShown()) {
            sim.Char(WXK_RETURN);
            step = 3;
        } else if (step == 3) {
            gchar* shown = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
            if (shown && shown == folder) {
                typed.stayedIn = shown;
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            }
            g_free(shown);
        }
    });
    timer.Start(20);
    typed.answered = choose();
    timer.Stop();
    return typed;
}

} // namespace

// A folder of its own for a chooser under a window manager, holding old.lua and sub/; removed
// with it.
struct ChooserFolder {
    ~ChooserFolder() {
        if (!root.empty())
            std::system(("rm -rf " + root).c_str());
    }
    // Lower-case letters and digits: typed key by key.
    void Make(const std::string& name) {
        ASSERT_TRUE(manager.Started());
        ASSERT_TRUE(PumpUntil(&testing_support::WindowManager::Running, 30000));
        root = "/tmp/" + name + std::to_string(getpid());
        ASSERT_EQ(std::system(("rm -rf " + root + " && mkdir -p " + root + "/sub").c_str()), 0);
        std::ofstream(root + "/old.lua") << "print(1)\n";
    }

    testing_support::WindowManager manager;
    std::string root;
};

// Return on a plain answer (a file that is there to open, a new name in an existing folder to
// save) answers at once, without GTK's pressed-button pause; a folder is still gone into.
TEST(FileChooser, ReturnOnAPlainAnswerTakesItAtOnce) {
    ChooserFolder folder;
    ASSERT_NO_FATAL_FAILURE(folder.Make("qbchooser"));
    const std::string& root = folder.root;
    const std::string sub = root + "/sub";
    auto dialogs = MakeSystemDialogs();
    std::vector<std::string> paths;
    std::string saved;
    auto open = [&] {
        return dialogs->ChooseOpenFiles(nullptr, "", "脚本 (*.lua)|*.lua", false, &paths);
    };
    auto save = [&] {
        return dialogs->ChooseSaveFile(nullptr, "", "脚本 (*.lua)|*.lua", "", &saved);
    };

    Typed opened = TypeAndReturn(root + "/old.lua", "", open);
    EXPECT_TRUE(opened.answered);
    EXPECT_EQ(opened.pressedButton, 0);
    EXPECT_EQ(paths, std::vector<std::string>{root + "/old.lua"});

    Typed intoFolder = TypeAndReturn(sub + "/", sub, open);
    EXPECT_FALSE(intoFolder.answered);
    EXPECT_EQ(intoFolder.stayedIn, sub);

    Typed savedNew = TypeAndReturn(root + "/new.lua", "", save);
    EXPECT_TRUE(savedNew.answered);
    EXPECT_EQ(savedNew.pressedButton, 0);
    EXPECT_EQ(saved, root + "/new.lua");
}

namespace {

// The chooser's list of files, once it shows a chosen row.
GtkTreeView* FileList(GtkWidget* widget) {
    if (GTK_IS_TREE_VIEW(widget) && gtk_widget_get_mapped(widget) &&
        gtk_tree_selection_count_selected_rows(gtk_tree_view_get_selection(GTK_TREE_VIEW(widget))) >
            0)
        return GTK_TREE_VIEW(widget);
    GtkTreeView* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* it = children; it && !found; it = it->next)
            found = FileList(GTK_WIDGET(it->data));
        g_list_free(children);
    }
    return found;
}

struct ChooserRun {
    bool answered = false;
    std::vector<std::string> paths;
    bool wentIn = false; // into `folder`, where the run was cancelled
};

// Runs the open-files chooser in `root`, with `drive` called every 20 ms while it is up until it
// says its input is all given; from then on, a chooser that shows `folder` went into it and is
// cancelled.
ChooserRun RunChooser(const std::string& root, const std::string& folder,
                      const std::function<bool(GtkWidget*)>& drive) {
    ChooserRun run;
    bool given = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GtkWidget* dialog = ActiveChooser();
        if (!dialog)
            return;
        if (!given) {
            given = drive(dialog);
            return;
        }
        gchar* shown = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
        if (shown && shown == folder) {
            run.wentIn = true;
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        }
        g_free(shown);
    });
    timer.Start(20);
    run.answered = MakeSystemDialogs()->ChooseOpenFiles(nullptr, "", "脚本 (*.lua)|*.lua", false,
                                                        &run.paths, root);
    timer.Stop();
    return run;
}

// A point of a widget of a mapped window (in the widget's own pixels), on the screen.
wxPoint OnScreen(GtkWidget* widget, int x, int y) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int tx = 0, ty = 0;
    gtk_widget_translate_coordinates(widget, top, x, y, &tx, &ty);
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    return wxPoint(ox + tx, oy + ty);
}

// The middle of a widget of a mapped window, on the screen.
wxPoint ScreenMiddle(GtkWidget* widget) {
    GtkAllocation at;
    gtk_widget_get_allocation(widget, &at);
    return OnScreen(widget, at.width / 2, at.height / 2);
}

} // namespace

// A double-click on a file in the list answers with it at once, without GTK's pressed-button
// pause; on a folder it still goes into the folder.
TEST(FileChooser, DoubleClickOnAFileTakesItAtOnce) {
    ChooserFolder folder;
    ASSERT_NO_FATAL_FAILURE(folder.Make("qbclick"));
    const std::string& root = folder.root;
    struct Case {
        std::string clicked;
        bool answered;
    };
    for (const Case& c : {Case{root + "/old.lua", true}, Case{root + "/sub", false}}) {
        SCOPED_TRACE(c.clicked);
        int pressedButton = 0;
        bool chosen = false;
        wxUIActionSimulator sim;
        ChooserRun run = RunChooser(root, c.clicked, [&](GtkWidget* dialog) {
            if (!chosen) {
                g_signal_connect_swapped(gtk_window_get_default_widget(GTK_WINDOW(dialog)),
                                         "activate", G_CALLBACK(+[](int* count) { ++*count; }),
                                         &pressedButton);
                gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(dialog), c.clicked.c_str());
                chosen = true;
                return false;
            }
            GtkTreeView* list = FileList(dialog);
            GtkTreePath* cursor = nullptr;
            if (list)
                gtk_tree_view_get_cursor(list, &cursor, nullptr);
            if (!cursor)
                return false;
            GdkRectangle cell{};
            gtk_tree_view_get_cell_area(list, cursor, nullptr, &cell);
            gtk_tree_path_free(cursor);
            if (cell.height <= 0)
                return false;
            int x = 0, y = 0;
            gtk_tree_view_convert_bin_window_to_widget_coords(list, cell.x + 30,
                                                              cell.y + cell.height / 2, &x, &y);
            sim.MouseMove(OnScreen(GTK_WIDGET(list), x, y));
            sim.MouseDblClick();
            return true;
        });
        EXPECT_EQ(run.answered, c.answered);
        if (c.answered) {
            EXPECT_EQ(pressedButton, 0);
            EXPECT_EQ(run.paths, std::vector<std::string>{c.clicked});
        } else {
            EXPECT_TRUE(run.wentIn);
        }
    }
}

// A click on the Open button answers a plain choice (a file chosen in the list, or its name
// typed) at once, without GTK's own round of answering; a folder chosen is still gone into.
TEST(FileChooser, OpenButtonTakesAPlainAnswerAtOnce) {
    ChooserFolder folder;
    ASSERT_NO_FATAL_FAILURE(folder.Make("qbbutton"));
    const std::string& root = folder.root;
    struct Case {
        std::string typed;  // into the location entry
        std::string chosen; // in the list
        bool answered;
    };
    for (const Case& c : {Case{"", root + "/old.lua", true}, Case{root + "/old.lua", "", true},
                          Case{"", root + "/sub", false}}) {
        SCOPED_TRACE(c.typed + c.chosen);
        int responses = 0;
        int step = 0;
        wxUIActionSimulator sim;
        ChooserRun run = RunChooser(root, c.chosen, [&](GtkWidget* dialog) {
            GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
            GtkWidget* button =
                gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
            if (step == 0) {
                g_signal_connect_swapped(dialog, "response",
                                         G_CALLBACK(+[](int* count) { ++*count; }), &responses);
                if (c.typed.empty())
                    gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(dialog), c.chosen.c_str());
                else
                    sim.Text("/"); // brings the location entry up
                step = 1;
            } else if (step == 1 && !c.typed.empty() && focus && GTK_IS_ENTRY(focus) &&
                       gtk_entry_get_text(GTK_ENTRY(focus)) == std::string("/")) {
                sim.Text(c.typed.substr(1).c_str());
                step = 2;
            } else if (step == 1 && c.typed.empty()) {
                gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
                if (chosen && chosen == c.chosen && FileList(dialog))
                    step = 3;
                g_free(chosen);
            } else if (step == 2 && focus && GTK_IS_ENTRY(focus) &&
                       gtk_entry_get_text(GTK_ENTRY(focus)) == c.typed && !PopupShown()) {
                step = 3;
            } else if (step == 3 && button && gtk_widget_get_mapped(button)) {
                sim.MouseMove(ScreenMiddle(button));
                sim.MouseClick();
                return true;
            }
            return false;
        });
        EXPECT_EQ(run.answered, c.answered);
        if (c.answered) {
            EXPECT_EQ(responses, 0);
            EXPECT_EQ(run.paths, std::vector<std::string>{root + "/old.lua"});
        } else {
            EXPECT_TRUE(run.wentIn);
        }
    }
}
