#include "app/donate_dlg.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include "platform/picture_ex.h"
#include "platform/ui_helpers.h"

namespace {

wxString T(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

struct Control {
    int id;
    int x, y, width, height; // dialog units
};

constexpr Control kPictures[] = {
    {1028, 10, 75, 160, 132},
    {1029, 209, 75, 164, 132},
    {1031, 60, 58, 60, 16},
    {1032, 249, 58, 85, 16},
};

// Picture id and the PNG shown in it, in the order they are loaded.
constexpr int kImages[][2] = {{1032, 366}, {1031, 367}, {1029, 365}, {1028, 364}};

} // namespace

CDlgDoNate::CDlgDoNate(wxWindow* parent) : wxDialog(parent, 362, T("赞助作者")) {
    SetClientSize(ConvertDialogToPixels(wxSize(383, 233)));
    auto place = [this](int x, int y, int w, int h) {
        return std::make_pair(ConvertDialogToPixels(wxPoint(x, y)),
                              ConvertDialogToPixels(wxSize(w, h)));
    };
    auto ok = place(314, 213, 59, 14);
    new wxButton(this, wxID_OK, T("谢谢支持"), ok.first, ok.second);
    auto edit = place(7, 7, 367, 44);
    m_text = new wxTextCtrl(this, 1027, wxEmptyString, edit.first, edit.second,
                            wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL);
    for (int i = 0; i < 4; ++i) {
        auto box = place(kPictures[i].x, kPictures[i].y, kPictures[i].width, kPictures[i].height);
        m_pictures[i] = new CPictureEx(this, kPictures[i].id, box.first, box.second);
    }

    SetDialogIcons(this);
    for (const auto& entry : kImages) {
        wxImage image = LoadPngResource(entry[1]);
        if (!image.IsOk())
            continue;
        auto* picture = dynamic_cast<CPictureEx*>(FindWindow(entry[0]));
        if (picture) {
            picture->SetMode(CPictureEx::kModeStretched);
            picture->SetImage(image);
        }
    }
    m_text->SetValue(
        T("\n本软件完全免费供脚本爱好者开发使用,"
          "开发此软件几乎花费作者所有的业余时间以及大量的精力\n\n"
          "如果本软件对您有任何帮助，希望您可以捐助作者，这样作者会有更多动力去完善和添"
          "加更多新的功能"));
    CentreOnParent();
}
