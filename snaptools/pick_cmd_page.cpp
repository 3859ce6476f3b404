#include "snaptools/pick_cmd_page.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/text_util.h"
#include "platform/dialogs.h"
#include "snaptools/code_dlg.h"
#include "snaptools/color_pick_ctrl.h"
#include "snaptools/core/color_search_code.h"

namespace {

wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}

} // namespace

CPickCmdPage::CPickCmdPage(wxWindow* parent, IDialogs& dialogs)
    : wxPanel(parent, wxID_ANY), m_dialogs(dialogs) {
    auto* rangeButton = new wxButton(this, IDC_PICK_RANGE_BUTTON, U8("选取范围"));
    m_range = new wxTextCtrl(this, IDC_PICK_RANGE, "0,0,0,0", wxDefaultPosition, wxDefaultSize,
                             wxTE_READONLY);
    m_similarity = new wxTextCtrl(this, IDC_PICK_SIMILARITY, "0.9");
    m_function = new wxChoice(this, IDC_PICK_FUNCTION);
    for (int i = 0; i < kColorSearchFunctionCount; ++i)
        m_function->Insert(U8(kColorSearchFunctionNames[i]), static_cast<unsigned>(i));
    m_function->SetSelection(0);
    m_direction = new wxChoice(this, IDC_PICK_DIRECTION);
    for (int i = 0; i < kSearchDirectionCount; ++i)
        m_direction->Insert(U8(kSearchDirectionNames[i]), static_cast<unsigned>(i));
    m_direction->SetSelection(0);
    m_colorText = new wxTextCtrl(this, IDC_PICK_COLOR_TEXT, wxEmptyString, wxDefaultPosition,
                                 wxDefaultSize, wxTE_READONLY);
    m_offset = new CColorEdit(this, IDC_PICK_OFFSET, "000000");
    auto* unify = new wxButton(this, IDC_PICK_UNIFY, U8("统一偏色"));
    auto* copy = new wxButton(this, IDC_PICK_COPY, U8("复制完整命令"));

    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    auto label = [this](const char* text) { return new wxStaticText(this, wxID_ANY, U8(text)); };
    const auto center = wxALIGN_CENTER_VERTICAL;
    grid->Add(rangeButton, 0, wxEXPAND);
    grid->Add(m_range, 1, wxEXPAND | center);
    grid->Add(label("相 似 度"), 0, center);
    grid->Add(m_similarity, 1, wxEXPAND);
    grid->Add(label("生成命令"), 0, center);
    grid->Add(m_function, 1, wxEXPAND);
    grid->Add(label("查找方向"), 0, center);
    grid->Add(m_direction, 1, wxEXPAND);
    grid->Add(label("坐标颜色"), 0, center);
    grid->Add(m_colorText, 1, wxEXPAND);
    grid->Add(unify, 0, wxEXPAND);
    grid->Add(m_offset, 1, wxEXPAND);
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
    m_points = points;
    BuildColorText();
}

void CPickCmdPage::SetRange(int left, int top, int right, int bottom) {
    m_range->ChangeValue(U8(FormatRangeText(left, top, right, bottom).c_str()));
}

void CPickCmdPage::BuildColorText() {
    m_colorText->ChangeValue(U8(::BuildColorText(m_points, m_function->GetSelection()).c_str()));
}

void CPickCmdPage::OnChooseRange() {
    CallAfter([this] {
        if (m_rangeRequest)
            m_rangeRequest();
    });
}

void CPickCmdPage::OnUnifyOffsets() {
    if (!m_pickList)
        return;
    std::string text = StrTrim(m_offset->GetValue().utf8_string());
    m_pickList->SetAllOffsets(static_cast<uint32_t>(HexToInt(text.c_str())));
}

void CPickCmdPage::OnCopyCommand() {
    std::string code;
    ColorCodeStatus status =
        BuildColorSearchCode(m_function->GetSelection(), m_range->GetValue().utf8_string(),
                             m_colorText->GetValue().utf8_string(), m_direction->GetSelection(),
                             m_similarity->GetValue().utf8_string(), &code);
    if (status == ColorCodeStatus::kBadSimilarity) {
        m_dialogs.MessageBox(kSimilarityMessage, wxOK, this);
        return;
    }
    if (status != ColorCodeStatus::kOk)
        return;
    CCodeDlg dialog(this);
    dialog.SetCode(code);
    m_dialogs.ShowModal(dialog);
}
