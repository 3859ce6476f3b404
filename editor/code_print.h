#pragma once

// Printing a code view: the print dialog (with its "selection" choice, preselected when the
// control has a selection), then the control's own range formatting page by page, each page's
// first position recorded while the job paginates. Page-setup margins live in the profile
// section "PageSetup".

#include <string>
#include <vector>

class CScintillaCtrl;
class IDialogs;
class wxWindow;

// Page-setup margins, in hundredths of a millimetre when metric, else thousandths of an inch.
struct PrintMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Whether the user's locale measures in metric units (LC_MEASUREMENT).
bool LocaleIsMetric();
// Each margin from the profile integer "LeftMargin", "RightMargin", "TopMargin" or
// "BottomMargin" of `section`, the current value as the default.
void LoadPrintMargins(const std::string& section, PrintMargins* margins);
void SavePrintMargins(const std::string& section, const PrintMargins& margins);

// The page-setup dialog over the margins, shown through `dialogs`; true on OK.
bool RunPageSetupDialog(wxWindow* parent, PrintMargins* margins, bool metric, IDialogs& dialogs);

enum class PrintResult { kPrinted, kCancelled, kFailed };

// Shows the print dialog for the control and prints. Zero margins leave the paper's own.
// `pageStarts` receives the first position of every printed page.
PrintResult PrintCode(wxWindow* parent, CScintillaCtrl* editor, const std::string& title,
                      const PrintMargins& margins, bool metric, std::vector<int>* pageStarts);

// The next print dialog starts with the file printer writing a PDF to `path`; the dialog's
// choices are kept from one job to the next.
void PresetPrintToFile(const std::string& path);
