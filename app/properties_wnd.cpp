#include "app/properties_wnd.h"

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

wxPanel* CPropertiesWnd::Create(wxWindow* parent) {
    if (m_panel)
        return m_panel;
    m_panel = new wxPanel(parent);
    m_combo = new wxChoice(m_panel, wxID_ANY);
    m_combo->Append(wxString::FromUTF8("应用程序"));
    m_combo->Append(wxString::FromUTF8("属性窗口"));
    m_combo->SetSelection(0);
    m_grid = new wxListCtrl(m_panel, 2, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    m_grid->AppendColumn("Property");
    m_grid->AppendColumn("Value");
    const char* rows[][2] = {{"三维外观", "False"},
                             {"边框", "Dialog Frame"},
                             {"标题", "关于"},
                             {"高度", "250"},
                             {"宽度", "150"},
                             {"字体", "宋体, Arial"},
                             {"窗口颜色", "210, 192, 254"},
                             {"文件夹", "c:\\"}};
    for (const auto& row : rows) {
        long index = m_grid->InsertItem(m_grid->GetItemCount(), wxString::FromUTF8(row[0]));
        m_grid->SetItem(index, 1, wxString::FromUTF8(row[1]));
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_combo, 0, wxEXPAND);
    sizer->Add(m_grid, 1, wxEXPAND);
    m_panel->SetSizer(sizer);
    return m_panel;
}
