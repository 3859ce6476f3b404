#pragma once

// Scroll bars that are always drawn, as on Windows: GTK's overlay scroll bars show only while
// the pointer moves over a window, so a short list gives no sign that it holds more rows.

class wxWindow;

// Turns the window's overlay scroll bars into classic ones; false when the window has none.
bool UseClassicScrollBars(wxWindow* window);
// Whether the window's vertical scroll bar is a classic one that is on screen now.
bool HasVisibleClassicScrollBar(wxWindow* window);
