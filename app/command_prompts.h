#pragma once

// The prompt of a command: the status bar text shown while the pointer is over its menu item or
// toolbar button, then "\n" and the button's tooltip. Empty for commands without one.

#include <string>

std::string CommandPrompt(int windowsId);
// The status bar part (before "\n") and the tooltip part (after it; the status text when none).
std::string CommandStatusText(int windowsId);
std::string CommandToolTip(int windowsId);
