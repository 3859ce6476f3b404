#pragma once

// The file dialog of the dictionary tool: "字库文件 (*.txt)|*.txt". Tests answer it through a hook.

#include <functional>
#include <string>

class wxWindow;

// The chosen path (UTF-8), or "" when cancelled. save asks for a file to write (with an overwrite
// prompt); otherwise for a file to read.
std::string ChooseDictFile(wxWindow* parent, bool save);

// Test seam: while set, ChooseDictFile asks the hook instead of showing a dialog.
using DictFileChooser = std::function<std::string(wxWindow* parent, bool save)>;
void SetDictFileChooser(DictFileChooser chooser);
