#pragma once

// The colour text and the Lua snippet of the colour-search commands: findColor, cmpColorEx and
// findMultiColor, built from the checked pick-list points.

#include <string>

#include "snaptools/core/pick_point.h"

// Index of the command list's items.
enum ColorSearchFunction {
    kFindColor = 0,
    kCmpColorEx = 1,
    kFindMultiColor = 2,
};
constexpr int kColorSearchFunctionCount = 3;
extern const char* const kColorSearchFunctionNames[kColorSearchFunctionCount];

// The search direction list's items; the index is the number written into the code.
constexpr int kSearchDirectionCount = 5;
extern const char* const kSearchDirectionNames[kSearchDirectionCount];

extern const char* const kSimilarityMessage; // "相似度只能是0到1.0之间的小数"

// The quoted colour text of a function for the points in check order; "" without points.
//   findColor:      "C1[-O1]|C2[-O2]"
//   cmpColorEx:     "x1|y1|C1[-O1],x2|y2|C2[-O2]"
//   findMultiColor: "C1[-O1]","dx2|dy2|C2[-O2]|dx3|dy3|C3[-O3]" (offsets from the first point;
//                   with one point the second text is empty: "C1","")
// Colours and offsets are "%06X"; an offset of 0 is left out.
std::string BuildColorText(const PickPointList& points, int function);

// The dictionary editor's form: the findColor list without quotes ("" without points).
std::string BuildBinarizeColorText(const PickPointList& points);

// The range field: "%d,%d,%d,%d" of left, top, right, bottom.
std::string FormatRangeText(int left, int top, int right, int bottom);

// A similarity the snippet may carry: digits with at most one point, at least one digit. The
// value is not checked against 0..1.
bool IsValidSimilarityText(const std::string& text);

enum class ColorCodeStatus {
    kOk,
    kNoFunction,    // no command selected: nothing happens
    kBadSimilarity, // show kSimilarityMessage
    kNoColor,       // no checked point: nothing happens
};

// The complete snippet of the copy command, the texts inserted as they stand.
ColorCodeStatus BuildColorSearchCode(int function, const std::string& rangeText,
                                     const std::string& colorText, int direction,
                                     const std::string& similarityText, std::string* code);
