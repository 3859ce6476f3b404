#include "project/assets_toolbar.h"

#include <wx/button.h>

#include "platform/ui_font.h"

namespace {

struct ButtonSpec {
    const char* label;
    int id;
};

const ButtonSpec kButtons[] = {
    {"添加文件", ID_RES_ADD_FILES},     {"删除文件", ID_RES_DELETE_FILES},
    {"删除所有", ID_RES_DELETE_ALL},    {"释放文件", ID_RES_EXTRACT_FILES},
    {"释放所有", ID_RES_EXTRACT_ALL},   {"大图标视图", ID_RES_LARGE_ICONS},
    {"小图标视图", ID_RES_SMALL_ICONS}, {"详细视图", ID_RES_DETAILS},
};

constexpr int kButtonWidth = 96;
constexpr int kButtonLeft = 2;
constexpr int kButtonGap = 5;

} // namespace

CResToolBar::CResToolBar(wxWindow* parent, wxEvtHandler* target)
    : wxPanel(parent, wxID_ANY), m_target(target) {
    for (const ButtonSpec& spec : kButtons) {
        auto* button = new wxButton(this, spec.id, wxString::FromUTF8(spec.label));
        if (g_fontUI.IsOk())
            button->SetFont(g_fontUI);
        m_buttons.push_back(button);
    }
    Bind(wxEVT_SIZE, &CResToolBar::OnSize, this);
    Bind(wxEVT_BUTTON, &CResToolBar::OnButton, this);
}

void CResToolBar::OnSize(wxSizeEvent& event) {
    wxSize size = GetClientSize();
    int inset = size.y / 20;
    int x = kButtonLeft;
    for (wxButton* button : m_buttons) {
        button->SetSize(x, inset, kButtonWidth, std::max(0, size.y - 2 * inset));
        x += kButtonWidth + kButtonGap;
    }
    event.Skip();
}

void CResToolBar::OnButton(wxCommandEvent& event) {
    if (!m_target)
        return;
    wxQueueEvent(m_target, new wxCommandEvent(wxEVT_MENU, event.GetId()));
}
