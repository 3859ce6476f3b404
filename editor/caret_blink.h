#pragma once

// The editor's caret blinks as the desktop says: GTK's gtk-cursor-blink and
// gtk-cursor-blink-time. With blinking off the caret stays on and nothing repaints it.

class wxStyledTextCtrl;

// The caret's period in milliseconds (each of on and off, half of GTK's blink cycle); 0 when
// the desktop blinks no cursor.
int DesktopCaretPeriod();

// Sets the editor's caret period to the desktop's.
void FollowDesktopCaretBlink(wxStyledTextCtrl& editor);
