#pragma once

// The command page "命令面板": turns the checked pick-list points into the colour text of
// findColor, cmpColorEx or findMultiColor, holds the search range, similarity and direction,
// unifies the offsets and shows the complete snippet in the code box.

#include <wx/panel.h>

#include "snaptools/core/pick_point.h"

class wxButton;
class wxChoice;
class wxTextCtrl;
class CColorEdit;
class CColorPickCtrl;

constexpr int IDD_PICK_CMD_PAGE = 340;
constexpr int IDC_PICK_RANGE_BUTTON = 1014;
constexpr int IDC_PICK_RANGE = 1015;
constexpr int IDC_PICK_SIMILARITY = 1016;
constexpr int IDC_PICK_FUNCTION = 1017;
constexpr int IDC_PICK_COLOR_TEXT = 1018;
constexpr int IDC_PICK_COPY = 1019;
constexpr int IDC_PICK_DIRECTION = 1020;
constexpr int IDC_PICK_OFFSET = 1021;
constexpr int IDC_PICK_UNIFY = 1022;

class CPickCmdPage : public wxPanel {
public:
    explicit CPickCmdPage(wxWindow* parent);

    void SetPickList(CColorPickCtrl* list) { pickList_ = list; }
    void SetPoints(const PickPointList& points);
    void SetRange(int left, int top, int right, int bottom);
    void BuildColorText();
    void OnCopyCommand();
    void OnUnifyOffsets();
    void OnChooseRange();

    wxTextCtrl* RangeText() const { return range_; }
    wxTextCtrl* SimilarityText() const { return similarity_; }
    wxTextCtrl* ColorText() const { return colorText_; }
    wxChoice* FunctionList() const { return function_; }
    wxChoice* DirectionList() const { return direction_; }
    CColorEdit* OffsetText() const { return offset_; }

private:
    PickPointList points_;
    CColorPickCtrl* pickList_ = nullptr;
    wxTextCtrl* range_ = nullptr;
    wxTextCtrl* similarity_ = nullptr;
    wxChoice* function_ = nullptr;
    wxChoice* direction_ = nullptr;
    wxTextCtrl* colorText_ = nullptr;
    CColorEdit* offset_ = nullptr;
};
