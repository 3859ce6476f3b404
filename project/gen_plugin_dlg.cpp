#include "project/gen_plugin_dlg.h"

#include <wx/button.h>
#include <wx/dc.h>
#include <wx/filedlg.h>
#include <wx/renderer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/desktop.h"
#include "platform/dialogs.h"
#include "platform/ui_helpers.h"

namespace {

wxString T(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

constexpr int kCellMargin = 2;

const char* const kColumnTitles[] = {"函数名", "方法说明", "例子", "编辑", "删除"};
// Eighths of the list's width per column.
constexpr int kColumnEighths[] = {2, 2, 2, 1, 1};

// A push button labelled with the cell's text, drawn pushed while the list says so.
class ButtonCellRenderer : public wxGridCellRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col,
              bool) override {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(rect);
        wxRect button = wxRect(rect).Deflate(kCellMargin);
        auto& list = static_cast<CPluginListCtrl&>(grid);
        bool pushed = list.IsCellPressed(row, col);
        wxRendererNative::Get().DrawPushButton(grid.GetGridWindow(), dc, button,
                                               pushed ? int(wxCONTROL_PRESSED) : 0);
        wxRect label = button;
        if (pushed)
            label.Offset(1, 1);
        dc.SetFont(grid.GetDefaultCellFont());
        dc.SetTextForeground(grid.GetForegroundColour());
        dc.DrawLabel(grid.GetCellValue(row, col), label, wxALIGN_CENTER);
    }
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr&, wxDC& dc, int row, int col) override {
        wxSize size = dc.GetTextExtent(grid.GetCellValue(row, col));
        return size + wxSize(4 * kCellMargin + 8, 4 * kCellMargin);
    }
    wxGridCellRenderer* Clone() const override { return new ButtonCellRenderer; }
};

} // namespace

// ---- CPluginListCtrl -----------------------------------------------------------------------

CPluginListCtrl::CPluginListCtrl(wxWindow* parent, int id)
    : wxGrid(parent, id, wxDefaultPosition, wxSize(560, 240)) {
    CreateGrid(0, 5);
    SetRowLabelSize(0);
    SetDefaultRowSize(kRowHeight, true);
    DisableDragRowSize();
    EnableEditing(false);
    EnableGridLines(true);
    EnableDragColMove(true);
    SetDefaultCellBackgroundColour(*wxWHITE);
    SetCellHighlightPenWidth(0);
    SetCellHighlightROPenWidth(0);
    for (int col = 0; col < 5; ++col) {
        SetColLabelValue(col, T(kColumnTitles[col]));
        auto* attr = new wxGridCellAttr;
        attr->SetAlignment(col == 0 ? wxALIGN_LEFT : wxALIGN_CENTER, wxALIGN_CENTER);
        if (col >= kEditColumn)
            attr->SetRenderer(new ButtonCellRenderer);
        SetColAttr(col, attr);
    }
    wxWindow* cells = GetGridWindow();
    cells->Bind(wxEVT_LEFT_DOWN, &CPluginListCtrl::OnLeftDown, this);
    cells->Bind(wxEVT_LEFT_UP, &CPluginListCtrl::OnLeftUp, this);
    cells->Bind(wxEVT_MOTION, &CPluginListCtrl::OnMotion, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        LayoutColumns();
        event.Skip();
    });
    LayoutColumns();
}

void CPluginListCtrl::LayoutColumns() {
    int width = GetClientSize().x;
    if (width <= 0)
        return;
    for (int col = 0; col < 5; ++col)
        SetColSize(col, width * kColumnEighths[col] / 8);
}

void CPluginListCtrl::SetRows(const std::vector<PluginFunctionRow>& rows) {
    if (GetNumberRows() > 0)
        DeleteRows(0, GetNumberRows());
    AppendRows(static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        SetRow(static_cast<int>(i), rows[i]);
}

void CPluginListCtrl::SetRow(int row, const PluginFunctionRow& value) {
    SetCellValue(row, 0, T(value.name));
    SetCellValue(row, 1, T(value.tip));
    SetCellValue(row, 2, T(value.demo));
    SetCellValue(row, kEditColumn, T(kColumnTitles[kEditColumn]));
    SetCellValue(row, kDeleteColumn, T(kColumnTitles[kDeleteColumn]));
}

bool CPluginListCtrl::IsCellPressed(int row, int col) const {
    return m_pressed && m_pressedCell == wxGridCellCoords(row, col);
}

wxGridCellCoords CPluginListCtrl::CellAt(const wxPoint& windowPoint) const {
    return XYToCell(CalcUnscrolledPosition(windowPoint));
}

void CPluginListCtrl::ClickCell(int row, int col) {
    m_pressed = false;
    if (row >= 0 && row < GetNumberRows() && (col == kEditColumn || col == kDeleteColumn) &&
        onButtonClick)
        onButtonClick(row, col);
    ForceRefresh();
}

void CPluginListCtrl::OnLeftDown(wxMouseEvent& event) {
    m_pressedCell = CellAt(event.GetPosition());
    m_pressed = m_pressedCell.GetRow() >= 0 && m_pressedCell.GetCol() >= 0;
    GetGridWindow()->Refresh();
    event.Skip();
}

void CPluginListCtrl::OnLeftUp(wxMouseEvent& event) {
    event.Skip();
    bool wasPressed = m_pressed;
    m_pressed = false;
    GetGridWindow()->Refresh();
    wxGridCellCoords cell = CellAt(event.GetPosition());
    if (!wasPressed || cell != m_pressedCell)
        return;
    // The grid finishes its own handling of the release before a box may open.
    CallAfter([this, cell] { ClickCell(cell.GetRow(), cell.GetCol()); });
}

void CPluginListCtrl::OnMotion(wxMouseEvent& event) {
    event.Skip();
    if (m_pressed && CellAt(event.GetPosition()) != m_pressedCell) {
        m_pressed = false;
        GetGridWindow()->Refresh();
    }
}

// ---- CAddFunInfoDlg ------------------------------------------------------------------------

CAddFunInfoDlg::CAddFunInfoDlg(wxWindow* parent, IDialogs& dialogs)
    : wxDialog(parent, wxID_ANY, T("添加或修改函数信息")), m_dialogs(dialogs) {
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1);
    grid->AddGrowableRow(1);
    grid->AddGrowableRow(2);
    // The name is shown only: the function keeps its name.
    m_nameEdit = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(320, -1),
                                wxTE_READONLY);
    m_descriptionEdit = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                       wxSize(320, 90), wxTE_MULTILINE);
    m_exampleEdit = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                   wxSize(320, 90), wxTE_MULTILINE);
    grid->Add(new wxStaticText(this, wxID_ANY, T("函数名称:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_nameEdit, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, T("方法说明:")));
    grid->Add(m_descriptionEdit, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, T("函数例子:")));
    grid->Add(m_exampleEdit, 1, wxEXPAND);

    SetFormAndButtons(this, grid, T("确定"));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

bool CAddFunInfoDlg::TransferDataToWindow() {
    m_nameEdit->ChangeValue(T(name));
    m_descriptionEdit->ChangeValue(T(description));
    m_exampleEdit->ChangeValue(T(example));
    return true;
}

void CAddFunInfoDlg::OnOK() {
    PluginFunctionRow row{name, description, example};
    if (!ApplyFunctionInfo(&row, m_descriptionEdit->GetValue().utf8_string(),
                           m_exampleEdit->GetValue().utf8_string())) {
        m_dialogs.MessageBox(kFunctionInfoIllegal, wxOK | wxICON_WARNING, this);
        return;
    }
    description = row.tip;
    example = row.demo;
    EndModal(wxID_OK);
}

// ---- CGenPluginDlg -------------------------------------------------------------------------

CGenPluginDlg::CGenPluginDlg(wxWindow* parent, IDialogs& dialogs, IDesktop& desktop)
    : wxDialog(parent, wxID_ANY, T("生成插件"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_dialogs(dialogs), m_desktop(desktop), m_workFolder(DefaultPluginWorkFolder()) {
    auto* paths = new wxFlexGridSizer(3, 8, 8);
    paths->AddGrowableCol(1);
    m_sourceEdit = new wxTextCtrl(this, kIdSource, wxEmptyString, wxDefaultPosition,
                                  wxSize(380, -1), wxTE_READONLY);
    m_outputEdit = new wxTextCtrl(this, kIdOutput, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_READONLY);
    paths->Add(new wxStaticText(this, wxID_ANY, T("源码文件")), 0, wxALIGN_CENTER_VERTICAL);
    paths->Add(m_sourceEdit, 1, wxEXPAND);
    paths->Add(new wxButton(this, kIdOpenLocation, T("打开位置")));
    paths->Add(new wxStaticText(this, wxID_ANY, T("生成文件")), 0, wxALIGN_CENTER_VERTICAL);
    paths->Add(m_outputEdit, 1, wxEXPAND);
    paths->Add(new wxButton(this, kIdSetPath, T("设置路径")));

    m_list = new CPluginListCtrl(this, kIdList);
    m_list->onButtonClick = [this](int row, int col) {
        if (col == CPluginListCtrl::kEditColumn)
            EditRow(row);
        else if (col == CPluginListCtrl::kDeleteColumn)
            DeleteRow(row);
    };

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(paths, 0, wxEXPAND | wxALL, 10);
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(MakeOkCancelRow(this, T("生成")), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    SetDialogIcons(this);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpenLocation(); }, kIdOpenLocation);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSetPath(); }, kIdSetPath);
}

bool CGenPluginDlg::TransferDataToWindow() {
    m_sourceEdit->ChangeValue(T(m_scriptPath));
    std::string pluginPath = ProposePluginPath(m_scriptPath);
    m_outputEdit->ChangeValue(T(pluginPath));
    m_rows = BuildPluginRows(m_scriptPath, pluginPath);
    m_list->SetRows(m_rows);
    return true;
}

void CGenPluginDlg::EditRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    CAddFunInfoDlg info(this, m_dialogs);
    info.name = m_rows[row].name;
    info.description = m_rows[row].tip;
    info.example = m_rows[row].demo;
    if (m_dialogs.ShowModal(info) != wxID_OK)
        return;
    m_rows[row].tip = info.description;
    m_rows[row].demo = info.example;
    m_list->SetRow(row, m_rows[row]);
}

void CGenPluginDlg::DeleteRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    m_rows.erase(m_rows.begin() + row);
    m_list->DeleteRows(row);
}

void CGenPluginDlg::Log(int, const char*, const char* text) {
    if (text)
        m_dialogs.MessageBox(kGenPluginCompileError, wxOK | wxICON_ERROR, this);
}

void CGenPluginDlg::OnOK() {
    std::string pluginPath = m_outputEdit->GetValue().utf8_string();
    GenPluginResult result = GeneratePlugin(m_scriptPath, pluginPath, m_rows, m_workFolder, this);
    if (result == GenPluginResult::kCompileFailed)
        return; // Log has shown its box
    m_dialogs.MessageBox(
        GenPluginMessage(result),
        result == GenPluginResult::kDone ? wxOK | wxICON_INFORMATION : wxOK | wxICON_WARNING, this);
}

void CGenPluginDlg::OnSetPath() {
    std::string path;
    if (!m_dialogs.ChooseSaveFile(this, "", kPluginFileFilter, "", &path))
        return;
    m_outputEdit->ChangeValue(T(WithPluginExtension(path)));
}

void CGenPluginDlg::OnOpenLocation() {
    m_desktop.ShowInExplorer(m_scriptPath);
}
