#pragma once

// The file dialog of the dictionary tool: "字库文件 (*.txt)|*.txt".

#include <string>

class IDialogs;
class wxWindow;

// The chosen path (UTF-8), or "" when cancelled. save asks for a file to write (with an overwrite
// prompt); otherwise for a file to read.
std::string ChooseDictFile(IDialogs& dialogs, wxWindow* parent, bool save);
