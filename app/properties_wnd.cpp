#include "app/properties_wnd.h"

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

wxPanel* CPropertiesWnd::Create(wxWindow* parent) {
    if (panel_)
        return panel_;
    panel_ = new wxPanel(parent);
    combo_ = new wxChoice(panel_, wxID_ANY);
    combo_->Append(wxString::FromUTF8("应用程序"));
    combo_->Append(wxString::FromUTF8("属性窗口"));
    combo_->SetSelection(0);
    grid_ = new wxListCtrl(panel_, 2, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    grid_->AppendColumn("Property");
    grid_->AppendColumn("Value");
    const char* rows[][2] = {{"三维外观", "False"},
                             {"边框", "Dialog Frame"},
                             {"标题", "关于"},
                             {"高度", "250"},
                             {"宽度", "150"},
                             {"字体", "宋体, Arial"},
                             {"窗口颜色", "210, 192, 254"},
                             {"文件夹", "c:\\"}};
    for (const auto& row : rows) {
        long index = grid_->InsertItem(grid_->GetItemCount(), wxString::FromUTF8(row[0]));
        grid_->SetItem(index, 1, wxString::FromUTF8(row[1]));
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(combo_, 0, wxEXPAND);
    sizer->Add(grid_, 1, wxEXPAND);
    panel_->SetSizer(sizer);
    return panel_;
}
