#pragma once

// While one lives, a GTK message box that is shown is sized to its text and its title. GTK
// wraps a message at fifty characters, anywhere in a line of Chinese (inside a word), and makes
// a box with a short text so narrow that a window manager shows its title as "...". Here a line
// wraps only when it is wider than most of the screen, and the box is wide enough for its title
// beside the title bar's icon and buttons.

class MessageBoxFit {
public:
    MessageBoxFit();
    ~MessageBoxFit();
    MessageBoxFit(const MessageBoxFit&) = delete;
    MessageBoxFit& operator=(const MessageBoxFit&) = delete;

private:
    unsigned m_signal = 0;
    unsigned long m_hook = 0;
};
