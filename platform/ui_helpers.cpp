#include "platform/ui_helpers.h"

#include <wx/defs.h> // wx/aui/tabmdi.h needs the set-up macros first

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/aui/tabmdi.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dirdlg.h>
#include <wx/docview.h>
#include <wx/iconbndl.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include "base/gbk.h"
#include "resources/embedded_resources.h"

namespace {

struct PngResource {
    int id;
    const char* name;
};

// PNG resources by the ids the dialogs know them by.
constexpr PngResource kPngResources[] = {
    {128, "icons/quobin.png"},      {364, "images/donate_364.png"}, {365, "images/donate_365.png"},
    {366, "images/donate_366.png"}, {367, "images/donate_367.png"}, {368, "images/about_368.png"},
};

// Counts the clipboard's changes; GTK's owner changes are counted from the first asking on.
unsigned& ClipboardChanges() {
    static unsigned changes = 0;
    static const bool watched = [] {
        g_signal_connect_swapped(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "owner-change",
                                 G_CALLBACK(+[](unsigned* count) { ++*count; }), &changes);
        return true;
    }();
    (void)watched;
    return changes;
}

// Whether the clipboard holds text, as GTK last answered, and at which change it was asked.
struct ClipboardText {
    bool holds = false;
    bool asking = false;
    unsigned askedAt = ~0u;
};

ClipboardText& ClipboardTextState() {
    static ClipboardText state;
    return state;
}

void OnClipboardTargets(GtkClipboard*, GdkAtom* targets, gint count, gpointer) {
    ClipboardText& state = ClipboardTextState();
    state.asking = false;
    const bool holds = targets && gtk_targets_include_text(targets, count);
    if (holds == state.holds)
        return;
    state.holds = holds;
    wxWakeUpIdle(); // the menus and toolbar update to the answer
}

} // namespace

bool ClipboardHoldsText() {
    ClipboardText& state = ClipboardTextState();
    const unsigned changes = ClipboardChanges();
    if (changes != state.askedAt && !state.asking) {
        state.asking = true;
        state.askedAt = changes;
        gtk_clipboard_request_targets(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
                                      OnClipboardTargets, nullptr);
    }
    return state.holds;
}

void NoteClipboardHoldsText() {
    ClipboardText& state = ClipboardTextState();
    state.holds = true;
    state.askedAt = ++ClipboardChanges(); // GTK's word of the new owner asks again
}

bool SetClipboardText(const std::string& text) {
    if (text.empty())
        return false;
    // wx turns malformed UTF-8 into an empty string, which would wipe the clipboard.
    wxString value =
        IsValidUtf8(text) ? wxString::FromUTF8(text) : wxString::FromUTF8(RepairUtf8(text));
    wxClipboardLocker locker;
    if (!locker)
        return false;
    if (!wxTheClipboard->SetData(new wxTextDataObject(value)))
        return false;
    NoteClipboardHoldsText(); // before GTK tells of the new owner
    return true;
}

bool CopyTextToClipboard(wxWindow*, const std::string& text) {
    return SetClipboardText(text);
}

std::string GetClipboardText() {
    wxClipboardLocker locker;
    if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
        return {};
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data))
        return {};
    return data.GetText().utf8_string();
}

void EnableKeepingFocus(wxWindow* control, bool enable) {
    const bool hadFocus = !enable && wxWindow::FindFocus() == control;
    control->Enable(enable);
    if (!hadFocus)
        return;
    wxWindow* parent = control->GetParent();
    if (parent && !parent->NavigateIn(wxNavigationKeyEvent::IsForward))
        parent->SetFocus();
}

void SetDialogIcons(wxTopLevelWindow* window) {
    wxImage image = LoadPngResource(128);
    if (!window || !image.IsOk())
        return;
    wxIconBundle icons;
    for (int size : {16, 32, 48}) {
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image.Scale(size, size, wxIMAGE_QUALITY_HIGH)));
        icons.AddIcon(icon);
    }
    window->SetIcons(icons);
}

wxImage LoadPngResource(const char* name) {
    std::string_view bytes = FindEmbeddedResource(name);
    if (bytes.empty())
        return wxImage();
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxImage image;
    wxLogNull quiet;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG))
        return wxImage();
    return image;
}

wxImage LoadPngResource(int id) {
    for (const PngResource& resource : kPngResources)
        if (resource.id == id)
            return LoadPngResource(resource.name);
    return wxImage();
}

wxSizer* MakeOkCancelRow(wxWindow* dialog, const wxString& okLabel) {
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(dialog, wxID_OK, okLabel);
    ok->SetDefault(); // Enter in a field confirms
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(dialog, wxID_CANCEL, wxString::FromUTF8("取消")));
    return buttons;
}

void SetFormAndButtons(wxTopLevelWindow* dialog, wxSizer* form, const wxString& okLabel) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(form, 1, wxEXPAND | wxALL, 10);
    top->Add(MakeOkCancelRow(dialog, okLabel), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    dialog->SetSizerAndFit(top);
}

void RedrawScreenArea(wxWindow* window, const wxRect& screenRect) {
    wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    GdkWindow* drawn = top && top->GetHandle() ? gtk_widget_get_window(top->GetHandle()) : nullptr;
    if (!drawn || screenRect.IsEmpty())
        return;
    int x = 0, y = 0;
    gdk_window_get_origin(drawn, &x, &y);
    const GdkRectangle area{screenRect.x - x, screenRect.y - y, screenRect.width,
                            screenRect.height};
    gdk_window_invalidate_rect(drawn, &area, TRUE);
}

void PrepareSymbolicIconLoader() {
    static const char kPicture[] =
        "<svg xmlns='http://www.w3.org/2000/svg' width='1' height='1'><path d='M0 0h1v1z'/></svg>";
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", nullptr);
    if (!loader)
        return; // no SVG loader: GTK draws its own fallback
    gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(kPicture), sizeof kPicture - 1,
                            nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
}
