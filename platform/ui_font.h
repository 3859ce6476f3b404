#pragma once

#include <wx/font.h>

// The shared GUI font that panes set on their child controls: 15 pixels high, normal weight,
// sans-serif, a face that holds Chinese. Empty until InitUiFont() at start-up.
extern wxFont g_fontUI;

void InitUiFont();
