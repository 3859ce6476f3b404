#include "snaptools/pick_cmd_page.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/core/text_util.h"
#include "platform/message_box.h"
#include "snaptools/code_dlg.h"
#include "snaptools/color_pick_ctrl.h"
#include "snaptools/core/color_search_code.h"
#include "snaptools/snap_messages.h"

namespace {

wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}

} // namespace

CPickCmdPage::CPickCmdPage(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    auto* rangeButton = new wxButton(this, IDC_PICK_RANGE_BUTTON, U8("选取范围"));
    range_ = new wxTextCtrl(this, IDC_PICK_RANGE, "0,0,0,0", wxDefaultPosition, wxDefaultSize,
                            wxTE_READONLY);
    similarity_ = new wxTextCtrl(this, IDC_PICK_SIMILARITY, "0.9");
    function_ = new wxChoice(this, IDC_PICK_FUNCTION);
    for (int i = 0; i < kColorSearchFunctionCount; ++i)
        function_->Insert(U8(kColorSearchFunctionNames[i]), static_cast<unsigned>(i));
    function_->SetSelection(0);
    direction_ = new wxChoice(this, IDC_PICK_DIRECTION);
    for (int i = 0; i < kSearchDirectionCount; ++i)
        direction_->Insert(U8(kSearchDirectionNames[i]), static_cast<unsigned>(i));
    direction_->SetSelection(0);
    colorText_ = new wxTextCtrl(this, IDC_PICK_COLOR_TEXT, wxEmptyString, wxDefaultPosition,
                                wxDefaultSize, wxTE_READONLY);
    offset_ = new CColorEdit(this, IDC_PICK_OFFSET, "000000");
    auto* unify = new wxButton(this, IDC_PICK_UNIFY, U8("统一偏色"));
    auto* copy = new wxButton(this, IDC_PICK_COPY, U8("复制完整命令"));

    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    auto label = [this](const char* text) { return new wxStaticText(this, wxID_ANY, U8(text)); };
    const auto center = wxALIGN_CENTER_VERTICAL;
    grid->Add(rangeButton, 0, wxEXPAND);
    grid->Add(range_, 1, wxEXPAND | center);
    grid->Add(label("相 似 度"), 0, center);
    grid->Add(similarity_, 1, wxEXPAND);
    grid->Add(label("生成命令"), 0, center);
    grid->Add(function_, 1, wxEXPAND);
    grid->Add(label("查找方向"), 0, center);
    grid->Add(direction_, 1, wxEXPAND);
    grid->Add(label("坐标颜色"), 0, center);
    grid->Add(colorText_, 1, wxEXPAND);
    grid->Add(unify, 0, wxEXPAND);
    grid->Add(offset_, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 8);
    sizer->Add(copy, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);

    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { BuildColorText(); }, IDC_PICK_FUNCTION);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnChooseRange(); }, IDC_PICK_RANGE_BUTTON);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnUnifyOffsets(); }, IDC_PICK_UNIFY);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopyCommand(); }, IDC_PICK_COPY);
}

void CPickCmdPage::SetPoints(const PickPointList& points) {
    points_ = points;
    BuildColorText();
}

void CPickCmdPage::SetRange(int left, int top, int right, int bottom) {
    range_->ChangeValue(U8(FormatRangeText(left, top, right, bottom).c_str()));
}

void CPickCmdPage::BuildColorText() {
    colorText_->ChangeValue(U8(::BuildColorText(points_, function_->GetSelection()).c_str()));
}

void CPickCmdPage::OnChooseRange() {
    PostSnapFrameMessage(UM_CLIP_RANGE, 0, 1);
}

void CPickCmdPage::OnUnifyOffsets() {
    if (!pickList_)
        return;
    std::string text = StrTrim(offset_->GetValue().utf8_string());
    pickList_->SetAllOffsets(static_cast<uint32_t>(HexToInt(text.c_str())));
}

void CPickCmdPage::OnCopyCommand() {
    std::string code;
    ColorCodeStatus status =
        BuildColorSearchCode(function_->GetSelection(), range_->GetValue().utf8_string(),
                             colorText_->GetValue().utf8_string(), direction_->GetSelection(),
                             similarity_->GetValue().utf8_string(), &code);
    if (status == ColorCodeStatus::kBadSimilarity) {
        ShowMessageBox(kSimilarityMessage, wxOK, this);
        return;
    }
    if (status != ColorCodeStatus::kOk)
        return;
    CCodeDlg dialog(this);
    dialog.SetCode(code);
    dialog.ShowModal();
}
