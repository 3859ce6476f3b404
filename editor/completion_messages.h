#pragma once

// The further Scintilla messages the completion popup and the hover tracking send.

constexpr int SCI_POSITIONFROMPOINT = 2022;
constexpr int SCI_SETCURRENTPOS = 2141;
constexpr int SCI_POINTXFROMPOSITION = 2164;
constexpr int SCI_POINTYFROMPOSITION = 2165;
constexpr int SCI_TEXTHEIGHT = 2279;
