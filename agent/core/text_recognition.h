#pragma once

// Text recognition on the stand-in's screen with a dictionary of the screen tools ("dict.txt"),
// as ocr, findStr and the dictionary test (字库测试) do it.
//
// The range is binarised by the colour text exactly as the dictionary tool binarises its clips
// (a pixel matching one of the colours is a glyph pixel). A glyph lies at a place when at least
// the share `similarity` of the cells of its box agree with the binarised pixels there. Of the
// places found, glyphs with more dots are taken first (then the better agreement, then the
// reading order), and a place overlapping one already taken is dropped, so a glyph found inside
// a larger one does not count. The text is read line by line (places whose rows overlap share a
// line), each line from left to right, without separators.

#include <string>
#include <string_view>
#include <vector>

#include "agent/core/color_search.h"

// A glyph of the dictionary that carries a text.
struct DictGlyph {
    std::string text; // UTF-8
    int width = 0;
    int height = 0;
    int dots = 0;               // set dots
    std::vector<uint8_t> cells; // width x height, 1 for a set dot
};

// The most glyph cells a dictionary may hold together; a larger one is refused.
constexpr size_t kMaxDictCells = size_t{1} << 26;

// Reads the bytes of a dictionary file (GBK texts, as the dictionary tool writes it). Glyphs
// without a text are left out: they would be recognised as nothing. False with a reason.
bool LoadGlyphs(std::string_view bytes, std::vector<DictGlyph>* glyphs, std::string* error);

struct GlyphPlace {
    int x = 0; // screen position of the glyph's top left
    int y = 0;
    int width = 0;
    int height = 0;
    size_t glyph = 0; // index into the dictionary's glyphs
    double agreement = 0;
};

using TextLine = std::vector<GlyphPlace>;

// The glyphs recognised in the range, in reading order. False when the work budget ran out
// before the range was read.
bool RecogniseGlyphs(const BgrView& screen, const ScreenRect& range,
                     const std::vector<DictGlyph>& glyphs, const std::string& colorText,
                     double similarity, WorkBudget* budget, std::vector<TextLine>* lines);

// The text of the lines, nothing between glyphs or lines.
std::string LinesText(const std::vector<TextLine>& lines, const std::vector<DictGlyph>& glyphs);

struct TextHit {
    int index = -1; // which of the texts
    int x = -1;     // the top left of its first glyph
    int y = -1;
};

// findStr: the first of the texts ("a|b|c", empty pieces dropped) that a run of glyphs of one
// line spells.
TextHit FindText(const std::vector<TextLine>& lines, const std::vector<DictGlyph>& glyphs,
                 const std::string& texts);

// Work budgets: a script's own call may take longer than the agent answering a request.
constexpr uint64_t kScriptRecognitionWork = uint64_t{4} << 30;
constexpr uint64_t kRequestRecognitionWork = uint64_t{1} << 29;

// The dictionary-test requests: their parameter text ("x1,y1,x2,y2,colour,similarity" for
// recognition, "x1,y1,x2,y2,text,colour,similarity" for finding a text) and the dictionary's
// bytes, answered on the screen. reply is what the device sends back (the text, or "x,y,index");
// note, when not empty, says why nothing was found beyond not finding it.
void AnswerOcrRequest(std::string_view parameters, std::string_view dictionary,
                      const BgrView& screen, std::string* reply, std::string* note);
void AnswerFindTextRequest(std::string_view parameters, std::string_view dictionary,
                           const BgrView& screen, std::string* reply, std::string* note);
