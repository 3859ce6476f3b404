#pragma once

// The dictionary test's request fields and the Lua code it generates: setDict and useDict, then
// findStr (find text) or ocr (recognition).

#include <string>

enum FontTestMode {
    kFontTestOcr = 0,
    kFontTestFindStr = 1,
};

struct FontTestRange {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

extern const char* const kFindTextMissingMessage; // "请输入要查找的文字"
// The colour field's text when the editor hands over no colour text: white in double quotes.
extern const char* const kDefaultFontTestColorField;

// The dialog's fields as typed (UTF-8).
struct FontTestFields {
    std::string range;      // "x1,y1,x2,y2"
    std::string color;      // the colour text, quoted or not
    std::string findText;   // the text to find
    std::string similarity; // "0.9"
    std::string dictPath;
};

// What a device test or the generated code uses.
struct FontTestRequest {
    int mode = kFontTestOcr;
    FontTestRange range;
    std::string findText;
    std::string color;
    double similarity = 0;
    std::string dictPath;
};

// The range field: four ","-separated decimal values (empty pieces dropped; text that is no
// number reads as 0); any other count of pieces gives 0,0,0,0.
FontTestRange ParseRangeText(const std::string& text);

// The colour field with every character but "-", "|" and hexadecimal digits dropped (so the
// quotes go); "FFFFFF" when nothing is left.
std::string CleanFontTestColor(const std::string& field);

// The similarity field read as a decimal number in the C locale (no number, or not a finite
// one, reads as 0), limited to 0..1.
double ParseSimilarity(const std::string& field);

// Reads the fields; false (show kFindTextMissingMessage) in find mode without a text to find.
bool ReadFontTestRequest(int mode, const FontTestFields& fields, FontTestRequest* out);

// The dictionary's file name as the code names it: the name of the existing file the path names,
// "" when there is none.
std::string FontTestDictName(const std::string& dictPath);

// The generated code. dictFileName is the dictionary's file name without its folder (UTF-8);
// findText is the text to find (used in find mode only). Texts go inside Lua string literals with
// "\", the quote and line ends escaped, so any text gives valid Lua.
std::string BuildFontTestCode(int mode, const std::string& dictFileName, const FontTestRange& range,
                              const std::string& findText, const std::string& colorText,
                              double similarity);
// The same for a request, naming its dictionary by FontTestDictName.
std::string BuildFontTestCode(const FontTestRequest& request);
