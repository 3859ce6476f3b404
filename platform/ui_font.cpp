#include "platform/ui_font.h"

wxFont g_fontUI;

void InitUiFont() {
    wxFontInfo info(wxSize(0, 15));
    info.Family(wxFONTFAMILY_SWISS).FaceName("WenQuanYi Micro Hei");
    g_fontUI = wxFont(info);
    if (!g_fontUI.IsOk())
        g_fontUI = wxFont(wxFontInfo(wxSize(0, 15)).Family(wxFONTFAMILY_SWISS));
}
