#pragma once

// The command page "命令面板": turns the checked pick-list points into the colour text of
// findColor, cmpColorEx or findMultiColor, holds the search range, similarity and direction,
// unifies the offsets and shows the complete snippet in the code box.

#include <functional>

#include <wx/panel.h>

#include "snaptools/core/pick_point.h"

#include "platform/command_ids.h"

class wxButton;
class wxChoice;
class wxTextCtrl;
class CColorEdit;
class CColorPickCtrl;
class IDialogs;

inline const int IDC_PICK_RANGE_BUTTON = ReserveWxIds(1);
inline const int IDC_PICK_RANGE = ReserveWxIds(1);
inline const int IDC_PICK_SIMILARITY = ReserveWxIds(1);
inline const int IDC_PICK_FUNCTION = ReserveWxIds(1);
inline const int IDC_PICK_COLOR_TEXT = ReserveWxIds(1);
inline const int IDC_PICK_COPY = ReserveWxIds(1);
inline const int IDC_PICK_DIRECTION = ReserveWxIds(1);
inline const int IDC_PICK_OFFSET = ReserveWxIds(1);
inline const int IDC_PICK_UNIFY = ReserveWxIds(1);

class CPickCmdPage : public wxPanel {
public:
    CPickCmdPage(wxWindow* parent, IDialogs& dialogs);

    void SetPickList(CColorPickCtrl* list) { m_pickList = list; }
    // What "选取范围" asks for (the pane's range selection); run queued, after the click.
    void SetRangeRequest(std::function<void()> request) { m_rangeRequest = std::move(request); }
    void SetPoints(const PickPointList& points);
    void SetRange(int left, int top, int right, int bottom);
    void BuildColorText();
    void OnCopyCommand();
    void OnUnifyOffsets();
    void OnChooseRange();

    wxTextCtrl* RangeText() const { return m_range; }
    wxTextCtrl* SimilarityText() const { return m_similarity; }
    wxTextCtrl* ColorText() const { return m_colorText; }
    wxChoice* FunctionList() const { return m_function; }
    wxChoice* DirectionList() const { return m_direction; }
    CColorEdit* OffsetText() const { return m_offset; }

private:
    IDialogs& m_dialogs;
    PickPointList m_points;
    CColorPickCtrl* m_pickList = nullptr;
    std::function<void()> m_rangeRequest;
    wxTextCtrl* m_range = nullptr;
    wxTextCtrl* m_similarity = nullptr;
    wxChoice* m_function = nullptr;
    wxChoice* m_direction = nullptr;
    wxTextCtrl* m_colorText = nullptr;
    CColorEdit* m_offset = nullptr;
};
