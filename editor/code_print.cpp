#include "editor/code_print.h"

#include <langinfo.h>

#include <memory>

#include <gtk/gtk.h>
#include <wx/config.h>
#include <wx/dcgraph.h>
#include <wx/dialog.h>
#include <wx/graphics.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include "editor/scintilla_ctrl.h"

namespace {

// The dialog's choices (printer, file, copies) carry over to the next job in this process.
GtkPrintSettings* g_settings = nullptr;

GtkPrintSettings* KeptSettings() {
    if (!g_settings)
        g_settings = gtk_print_settings_new();
    return g_settings;
}

struct Job {
    CScintillaCtrl* editor;
    int rangeStart = 0;
    int rangeEnd = 0;
    std::vector<int> pageStarts;
};

// A wx drawing context over the print context's cairo surface, in points.
std::unique_ptr<wxGCDC> PageDC(GtkPrintContext* context) {
    cairo_t* cr = gtk_print_context_get_cairo_context(context);
    wxGraphicsContext* gc =
        wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr);
    return std::make_unique<wxGCDC>(gc);
}

wxRect PageRect(GtkPrintContext* context) {
    return wxRect(0, 0, static_cast<int>(gtk_print_context_get_width(context)),
                  static_cast<int>(gtk_print_context_get_height(context)));
}

void OnBeginPrint(GtkPrintOperation* operation, GtkPrintContext*, gpointer data) {
    Job* job = static_cast<Job*>(data);
    GtkPrintSettings* settings = gtk_print_operation_get_print_settings(operation);
    bool selection =
        settings && gtk_print_settings_get_print_pages(settings) == GTK_PRINT_PAGES_SELECTION;
    int selStart = static_cast<int>(job->editor->Send(SCI_GETSELECTIONSTART));
    int selEnd = static_cast<int>(job->editor->Send(SCI_GETSELECTIONEND));
    if (selection && selStart < selEnd) {
        job->rangeStart = selStart;
        job->rangeEnd = selEnd;
    } else {
        job->rangeStart = 0;
        job->rangeEnd = job->editor->GetLength();
    }
    bool colour = !settings || gtk_print_settings_get_use_color(settings);
    job->editor->SetPrintColourMode(colour ? wxSTC_PRINT_COLOURONWHITE : wxSTC_PRINT_BLACKONWHITE);
    job->editor->SetPrintWrapMode(wxSTC_WRAP_WORD);
    job->pageStarts.assign(1, job->rangeStart);
}

// One page per call: measures where the next page starts; TRUE once the range is laid out.
gboolean OnPaginate(GtkPrintOperation* operation, GtkPrintContext* context, gpointer data) {
    Job* job = static_cast<Job*>(data);
    int from = job->pageStarts.back();
    if (from < job->rangeEnd) {
        std::unique_ptr<wxGCDC> dc = PageDC(context);
        wxRect page = PageRect(context);
        int next =
            job->editor->FormatRange(false, from, job->rangeEnd, dc.get(), dc.get(), page, page);
        if (next > from && next < job->rangeEnd) {
            job->pageStarts.push_back(next);
            return FALSE;
        }
    }
    gtk_print_operation_set_n_pages(operation, static_cast<int>(job->pageStarts.size()));
    return TRUE;
}

void OnDrawPage(GtkPrintOperation*, GtkPrintContext* context, int page, gpointer data) {
    Job* job = static_cast<Job*>(data);
    if (page < 0 || page >= static_cast<int>(job->pageStarts.size()))
        return;
    std::unique_ptr<wxGCDC> dc = PageDC(context);
    wxRect rect = PageRect(context);
    job->editor->FormatRange(true, job->pageStarts[page], job->rangeEnd, dc.get(), dc.get(), rect,
                             rect);
}

GtkPageSetup* PageSetupFor(const PrintMargins& margins, bool metric) {
    GtkPageSetup* setup = gtk_page_setup_new();
    if (margins.left || margins.top || margins.right || margins.bottom) {
        GtkUnit unit = metric ? GTK_UNIT_MM : GTK_UNIT_INCH;
        double scale = metric ? 100.0 : 1000.0;
        gtk_page_setup_set_left_margin(setup, margins.left / scale, unit);
        gtk_page_setup_set_top_margin(setup, margins.top / scale, unit);
        gtk_page_setup_set_right_margin(setup, margins.right / scale, unit);
        gtk_page_setup_set_bottom_margin(setup, margins.bottom / scale, unit);
    }
    return setup;
}

const char* const kMarginNames[] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"};

int* MarginField(PrintMargins* margins, int index) {
    int* fields[] = {&margins->left, &margins->right, &margins->top, &margins->bottom};
    return fields[index];
}

} // namespace

bool LocaleIsMetric() {
    // 1 is metric, 2 is the US system.
    const char* value = nl_langinfo(_NL_MEASUREMENT_MEASUREMENT);
    return !value || value[0] != 2;
}

void LoadPrintMargins(const std::string& section, PrintMargins* margins) {
    wxConfigBase* config = wxConfigBase::Get();
    for (int i = 0; i < 4; ++i) {
        int* field = MarginField(margins, i);
        *field = static_cast<int>(config->ReadLong("/" + section + "/" + kMarginNames[i], *field));
    }
}

void SavePrintMargins(const std::string& section, const PrintMargins& margins) {
    wxConfigBase* config = wxConfigBase::Get();
    PrintMargins copy = margins;
    for (int i = 0; i < 4; ++i)
        config->Write("/" + section + "/" + kMarginNames[i], *MarginField(&copy, i));
    config->Flush();
}

bool RunPageSetupDialog(wxWindow* parent, PrintMargins* margins, bool metric) {
    wxDialog dialog(parent, wxID_ANY, wxString::FromUTF8("页面设置"));
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    const char* labels[] = {"左(&L):", "右(&R):", "上(&T):", "下(&B):"};
    // Whole millimetres or hundredths of an inch in the fields.
    int step = metric ? 100 : 10;
    wxSpinCtrl* fields[4];
    for (int i = 0; i < 4; ++i) {
        grid->Add(new wxStaticText(&dialog, wxID_ANY, wxString::FromUTF8(labels[i])), 0,
                  wxALIGN_CENTER_VERTICAL);
        fields[i] = new wxSpinCtrl(&dialog, wxID_ANY);
        fields[i]->SetRange(0, metric ? 100 : 400);
        fields[i]->SetValue(*MarginField(margins, i) / step);
        grid->Add(fields[i]);
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(&dialog, wxID_ANY,
                              wxString::FromUTF8(metric ? "页边距(毫米)" : "页边距(1/100 英寸)")),
             0, wxALL, 10);
    top->Add(grid, 0, wxLEFT | wxRIGHT, 10);
    top->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    dialog.SetSizerAndFit(top);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    for (int i = 0; i < 4; ++i)
        *MarginField(margins, i) = fields[i]->GetValue() * step;
    return true;
}

PrintResult PrintCode(wxWindow* parent, CScintillaCtrl* editor, const std::string& title,
                      const PrintMargins& margins, bool metric, std::vector<int>* pageStarts) {
    Job job;
    job.editor = editor;
    GtkPrintOperation* operation = gtk_print_operation_new();
    gtk_print_operation_set_job_name(operation, title.c_str());
    gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
    gtk_print_operation_set_print_settings(operation, KeptSettings());
    GtkPageSetup* setup = PageSetupFor(margins, metric);
    gtk_print_operation_set_default_page_setup(operation, setup);
    g_object_unref(setup);

    bool hasSelection = editor->Send(SCI_GETSELECTIONSTART) != editor->Send(SCI_GETSELECTIONEND);
    gtk_print_operation_set_support_selection(operation, TRUE);
    gtk_print_operation_set_has_selection(operation, hasSelection);
    gtk_print_settings_set_print_pages(KeptSettings(), hasSelection ? GTK_PRINT_PAGES_SELECTION
                                                                    : GTK_PRINT_PAGES_ALL);

    g_signal_connect(operation, "begin-print", G_CALLBACK(OnBeginPrint), &job);
    g_signal_connect(operation, "paginate", G_CALLBACK(OnPaginate), &job);
    g_signal_connect(operation, "draw-page", G_CALLBACK(OnDrawPage), &job);

    wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr;
    GtkWindow* window =
        top && GTK_IS_WINDOW(top->GetHandle()) ? GTK_WINDOW(top->GetHandle()) : nullptr;
    GError* error = nullptr;
    // GTK's dialog is modal like wx's own: whoever watches modal dialogs (the hover tips, which
    // float above every window) hears of it.
    wxModalDialogHook::CallEnter(nullptr);
    GtkPrintOperationResult result =
        gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, window, &error);
    wxModalDialogHook::CallExit(nullptr);
    PrintResult outcome = PrintResult::kCancelled;
    if (result == GTK_PRINT_OPERATION_RESULT_APPLY) {
        GtkPrintSettings* used = gtk_print_operation_get_print_settings(operation);
        if (used && used != g_settings) {
            g_object_ref(used);
            if (g_settings)
                g_object_unref(g_settings);
            g_settings = used;
        }
        outcome = PrintResult::kPrinted;
    } else if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
        outcome = PrintResult::kFailed;
    }
    if (error)
        g_error_free(error);
    g_object_unref(operation);
    if (pageStarts)
        *pageStarts = job.pageStarts;
    return outcome;
}

void PresetPrintToFile(const std::string& path) {
    GtkPrintSettings* settings = KeptSettings();
    gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri) {
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
    }
}
