#include "app/lock_indicators.h"

#include <gtk/gtk.h>
#include <wx/statusbr.h>

namespace {

void OnKeymapState(GdkKeymap*, gpointer data) {
    static_cast<CLockIndicators*>(data)->Update();
}

void SetField(wxStatusBar* status, int field, bool on, const char* text) {
    const wxString shown = on ? text : "";
    // An unchanged field is not drawn again.
    if (status->GetStatusText(field) != shown)
        status->SetStatusText(shown, field);
}

} // namespace

CLockIndicators::CLockIndicators(wxStatusBar* status) : m_status(status) {
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    if (keymap) {
        m_keymap = keymap;
        m_handler = g_signal_connect(keymap, "state-changed", G_CALLBACK(OnKeymapState), this);
    }
    Update();
}

CLockIndicators::~CLockIndicators() {
    if (m_keymap && m_handler)
        g_signal_handler_disconnect(m_keymap, m_handler);
}

void CLockIndicators::Update() {
    auto* keymap = static_cast<GdkKeymap*>(m_keymap);
    if (!m_status || !keymap)
        return;
    SetField(m_status, 1, gdk_keymap_get_caps_lock_state(keymap), "CAP");
    SetField(m_status, 2, gdk_keymap_get_num_lock_state(keymap), "NUM");
    SetField(m_status, 3, gdk_keymap_get_scroll_lock_state(keymap), "SCRL");
}
