#include "platform/dialogs.h"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stockitem.h>

#include "platform/message_box_fit.h"

namespace {

wxString T(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

// The "||" that ends a Windows filter ("text (*.x)|*.x||") would be an empty pair to wx.
wxString Filter(std::string filter) {
    while (!filter.empty() && filter.back() == '|')
        filter.pop_back();
    return T(filter);
}

// A chooser asked for without a title gets the system's usual one, in Chinese as the program is
// (the class library's own is "Select a file").
wxString Title(const std::string& title, const char* standard) {
    return T(title.empty() ? standard : title);
}

// Room for every row of the list (wx sizes it for about two rows on GTK, which hides the third),
// and the program's Chinese button texts instead of GTK's own, which follow the desktop's language.
void ShowAllRows(wxDialog& dialog, int rows) {
    for (wxWindow* child : dialog.GetChildren()) {
        auto* button = wxDynamicCast(child, wxButton);
        if (button && wxIsStockID(button->GetId()))
            button->SetLabel(StockButtonLabel(button->GetId(), false));
        auto* list = wxDynamicCast(child, wxListBox);
        if (!list)
            continue;
        const int rowHeight = list->GetCharHeight() + list->FromDIP(10);
        wxSize size = list->GetBestSize();
        size.y = std::max(size.y, rows * rowHeight + list->FromDIP(8));
        list->SetMinSize(size);
    }
    dialog.GetSizer()->SetSizeHints(&dialog);
    dialog.Fit();
    dialog.CentreOnParent();
}

// Whether the chooser's answer may be taken as it stands: existing files to open, or a new file
// in an existing folder to save.
bool Answerable(const char* name, bool save) {
    struct stat info {};
    if (!save)
        return ::stat(name, &info) == 0 && S_ISREG(info.st_mode);
    if (::lstat(name, &info) == 0 || errno != ENOENT)
        return false;
    gchar* folder = g_path_get_dirname(name);
    const bool inFolder = ::stat(folder, &info) == 0 && S_ISDIR(info.st_mode);
    g_free(folder);
    return inFolder;
}

// A chooser that answers at once when its answer is plain, and the answer it took so.
struct PlainAnswer {
    wxFileDialog* dialog = nullptr;
    std::vector<std::string> paths; // empty until it answered
};

// The files named in the focused location or name entry: its text as a path, absolute or below
// the folder shown. The chooser's own list of files lags behind what was typed (it resolves the
// text on its way), so the answer is read from the text itself.
std::vector<std::string> EntryAnswer(GtkWidget* chooser, GtkWidget* entry) {
    std::string text = gtk_entry_get_text(GTK_ENTRY(entry));
    if (text.empty() || text[0] == '~')
        return {};
    if (text[0] != '/') {
        gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
        if (!folder)
            return {};
        text = std::string(folder) + "/" + text;
        g_free(folder);
    }
    return {text};
}

// The files chosen in the list.
std::vector<std::string> ChosenFiles(GtkWidget* chooser) {
    std::vector<std::string> paths;
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
    for (GSList* it = files; it; it = it->next)
        paths.emplace_back(static_cast<const char*>(it->data));
    g_slist_free_full(files, g_free);
    return paths;
}

// Answers the chooser with the files when each is plain; false when one is not.
bool AnswerIfPlain(PlainAnswer& answer, const std::vector<std::string>& paths) {
    const bool save = answer.dialog->HasFlag(wxFD_SAVE);
    if (paths.empty() || (save && paths.size() > 1))
        return false;
    for (const std::string& path : paths)
        if (!Answerable(path.c_str(), save))
            return false;
    // Remembered among the recent files, as GTK's own answer does.
    for (const std::string& path : paths)
        if (gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr)) {
            gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri);
            g_free(uri);
        }
    answer.paths = paths;
    // What the chooser's own OK answer does in the class library.
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(answer.dialog);
    answer.dialog->HandleWindowEvent(ok);
    return true;
}

// Return in a file chooser whose answer is plain (files that are there to open, a new name to
// save) answers at once. GTK would first show its button pressed for a quarter of a second, and
// for a name typed into the location entry do that twice (half a second in all). Anything else (a
// folder, a name that is not there, a file to overwrite, the search entry, the places list) is
// left to GTK.
gboolean AnswerOnReturn(GtkWidget* widget, GdkEventKey* event, gpointer data) {
    if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter &&
        event->keyval != GDK_KEY_ISO_Enter)
        return FALSE;
    if (event->state & gtk_accelerator_get_default_mod_mask())
        return FALSE;
    auto& answer = *static_cast<PlainAnswer*>(data);
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget));
    if (focus && GTK_IS_ENTRY(focus) && !GTK_IS_SEARCH_ENTRY(focus))
        return AnswerIfPlain(answer, EntryAnswer(widget, focus));
    if (focus && GTK_IS_TREE_VIEW(focus)) {
        // The list answers with the row under its cursor: only when that row is among those chosen.
        GtkTreePath* cursor = nullptr;
        gtk_tree_view_get_cursor(GTK_TREE_VIEW(focus), &cursor, nullptr);
        GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(focus));
        const bool chosen = cursor && gtk_tree_selection_path_is_selected(selection, cursor);
        if (cursor)
            gtk_tree_path_free(cursor);
        return chosen && AnswerIfPlain(answer, ChosenFiles(widget));
    }
    return FALSE;
}

// A double-click on a file in the list: the chooser's own answer presses its button first, as
// Return does. A plain answer is taken at once; otherwise the button is pressed as before.
void AnswerOnActivation(GtkWidget*, gpointer data) {
    auto& answer = *static_cast<PlainAnswer*>(data);
    GtkWidget* chooser = answer.dialog->GetHandle();
    if (AnswerIfPlain(answer, ChosenFiles(chooser)))
        return;
    if (GtkWidget* button = gtk_window_get_default_widget(GTK_WINDOW(chooser)))
        gtk_widget_activate(button);
}

// The first widget inside (the widget itself included) that `wanted` accepts, depth first.
GtkWidget* FindWidget(GtkWidget* widget, bool (*wanted)(GtkWidget*)) {
    if (wanted(widget))
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* it = children; it && !found; it = it->next)
            found = FindWidget(GTK_WIDGET(it->data), wanted);
        g_list_free(children);
    }
    return found;
}

// The chooser widget inside the dialog.
GtkWidget* FindChooserWidget(GtkWidget* widget) {
    return FindWidget(widget, [](GtkWidget* w) -> bool { return GTK_IS_FILE_CHOOSER_WIDGET(w); });
}

// The location or name entry on screen with a text in it; null while there is none (the path
// bar shows instead, or nothing was typed).
GtkWidget* FindTypedEntry(GtkWidget* chooser) {
    return FindWidget(chooser, [](GtkWidget* w) -> bool {
        return GTK_IS_ENTRY(w) && !GTK_IS_SEARCH_ENTRY(w) && gtk_widget_get_mapped(w) &&
               gtk_entry_get_text_length(GTK_ENTRY(w)) > 0;
    });
}

// A click on the chooser's Open (or Save) button. GTK would first look the typed name up on
// its way (one more round through the main loop and the file system before it answers). A plain
// answer is taken at once, from the typed name when there is one, as GTK takes it, else from the
// files chosen in the list; otherwise the dialog answers as the button would have made it.
void AnswerOnButton(GtkWidget*, gpointer data) {
    auto& answer = *static_cast<PlainAnswer*>(data);
    GtkWidget* chooser = answer.dialog->GetHandle();
    GtkWidget* entry = FindTypedEntry(chooser);
    if (AnswerIfPlain(answer, entry ? EntryAnswer(chooser, entry) : ChosenFiles(chooser)))
        return;
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
}

// A wx file dialog that answers Return, a double-click and its Open button at once when it can.
void AnswerPlainly(wxFileDialog& dialog, PlainAnswer& answer) {
    answer.dialog = &dialog;
    GtkWidget* chooser = dialog.GetHandle();
    g_signal_connect(chooser, "key-press-event", G_CALLBACK(AnswerOnReturn), &answer);
    // The dialog's own handling of its button's click (it answers with the button's response) is
    // held back; AnswerOnButton gives that answer when its own is not plain.
    if (GtkWidget* button =
            gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT)) {
        const guint clicked = g_signal_lookup("clicked", GTK_TYPE_BUTTON);
        if (g_signal_handlers_block_matched(
                button, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                clicked, 0, nullptr, nullptr, chooser) > 0)
            g_signal_connect(button, "clicked", G_CALLBACK(AnswerOnButton), &answer);
    }
    GtkWidget* inner = FindChooserWidget(chooser);
    if (!inner)
        return;
    // The dialog's own handling of an activated file (it presses the default button) is held
    // back; AnswerOnActivation does it when the answer is not plain.
    const guint activated = g_signal_lookup("file-activated", GTK_TYPE_FILE_CHOOSER);
    if (g_signal_handlers_block_matched(
            inner, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
            activated, 0, nullptr, nullptr, chooser) > 0)
        g_signal_connect(inner, "file-activated", G_CALLBACK(AnswerOnActivation), &answer);
}

class CSystemDialogs : public IDialogs {
public:
    int MessageBox(const std::string& text, long style, wxWindow* parent) override {
        wxMessageDialog dialog(parent, T(text), "Quobin", style);
        // GTK would label its own buttons in the desktop's language; these are Chinese like the
        // rest of the program, whatever the desktop speaks.
        dialog.SetYesNoCancelLabels(StockButtonLabel(wxID_YES), StockButtonLabel(wxID_NO),
                                    StockButtonLabel(wxID_CANCEL));
        dialog.SetOKLabel(StockButtonLabel(wxID_OK));
        MessageBoxFit fit;
        switch (dialog.ShowModal()) {
        case wxID_YES:
            return wxYES;
        case wxID_NO:
            return wxNO;
        case wxID_OK:
            return wxOK;
        default:
            return wxCANCEL;
        }
    }

    int ShowModal(wxDialog& dialog) override { return dialog.ShowModal(); }

    bool ChooseOpenFiles(wxWindow* parent, const std::string& title, const std::string& filter,
                         bool multiple, std::vector<std::string>* paths,
                         const std::string& folder) override {
        long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST | (multiple ? wxFD_MULTIPLE : 0);
        wxFileDialog dialog(parent, Title(title, "打开"), T(folder), wxEmptyString, Filter(filter),
                            style);
        PlainAnswer answer;
        AnswerPlainly(dialog, answer);
        paths->clear();
        if (dialog.ShowModal() != wxID_OK)
            return false;
        if (!answer.paths.empty()) {
            *paths = answer.paths;
            return true;
        }
        wxArrayString chosen;
        dialog.GetPaths(chosen);
        for (const wxString& path : chosen)
            paths->push_back(path.utf8_string());
        return true;
    }

    bool ChooseSaveFile(wxWindow* parent, const std::string& title, const std::string& filter,
                        const std::string& defaultName, std::string* path,
                        const std::string& folder) override {
        wxFileDialog dialog(parent, Title(title, "另存为"), T(folder), T(defaultName),
                            Filter(filter), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        PlainAnswer answer;
        AnswerPlainly(dialog, answer);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        *path = answer.paths.empty() ? dialog.GetPath().utf8_string() : answer.paths.front();
        return true;
    }

    bool ChooseFolder(wxWindow* parent, const std::string& title, std::string* path) override {
        wxDirDialog dialog(parent, Title(title, "选择文件夹"), T(*path),
                           wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        *path = dialog.GetPath().utf8_string();
        return true;
    }

    int ChooseOne(wxWindow* parent, const std::string& text, const std::string& caption,
                  const std::vector<std::string>& choices) override {
        wxArrayString names;
        for (const std::string& choice : choices)
            names.Add(T(choice));
        wxSingleChoiceDialog dialog(parent, T(text), T(caption), names);
        ShowAllRows(dialog, static_cast<int>(names.size()));
        if (dialog.ShowModal() != wxID_OK)
            return -1;
        return dialog.GetSelection();
    }
};

} // namespace

wxString StockButtonLabel(int id, bool withMnemonic) {
    static const struct {
        int id;
        const char* word;
        char key;
    } kLabels[] = {{wxID_OK, "确定", 'O'},
                   {wxID_CANCEL, "取消", 'C'},
                   {wxID_YES, "是", 'Y'},
                   {wxID_NO, "否", 'N'}};
    for (const auto& entry : kLabels)
        if (entry.id == id)
            return withMnemonic ? T(entry.word) + "(&" + entry.key + ")" : T(entry.word);
    return wxGetStockLabel(id, withMnemonic ? wxSTOCK_WITH_MNEMONIC : wxSTOCK_NOFLAGS);
}

std::unique_ptr<IDialogs> MakeSystemDialogs() {
    return std::make_unique<CSystemDialogs>();
}
