#include "snaptools/font_test_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/gbk.h"
#include "base/path_parts.h"
#include "device/core/dev_client.h"
#include "device/core/device_link.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/ui_helpers.h"
#include "platform/window_message.h"
#include "snaptools/code_dlg.h"
#include "snaptools/dict_file_chooser.h"
#include "snaptools/snap_clip_wnd.h"
#include "snaptools/snap_frame_view.h"
#include "snaptools/snap_view.h"

namespace {

const char* const kRangeNeedsShot = "请先截图,然后再划范围";

wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}

// The device's answer as UTF-8 the controls can show: bytes that are no UTF-8 become "?".
std::string ShowableText(const char* reply) {
    std::string text = reply;
    if (IsValidUtf8(text))
        return text;
    for (char& c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '?';
    return text;
}

} // namespace

CFontTest::CFontTest(wxWindow* parent, IShell& shell, CSnapFrameView& view)
    : wxDialog(parent, wxID_ANY, U8("字库测试"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_shell(shell), m_view(view) {
    m_target = MessageTarget::Create(this);
    BuildControls();
    SetDialogIcons(this);
    m_clip = new CSnapCipWnd;
    if (!m_clip->Create(this)) {
        m_clip->Destroy();
        m_clip = nullptr;
    }

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { GenerateCode(kFontTestOcr); }, IDC_GENERATE_OCR);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { GenerateCode(kFontTestFindStr); },
        IDC_GENERATE_FIND);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnClose(); }, IDC_CLOSE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnChooseDict(); }, IDC_CHOOSE_DICT);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnChooseRange(); }, IDC_CHOOSE_RANGE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { StartFind(kFontTestFindStr); }, IDC_FIND);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { StartFind(kFontTestOcr); }, IDC_OCR);
    // Esc hides the dialog as its close button does.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            OnClose();
        else
            event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (!event.CanVeto()) {
            event.Skip();
            return;
        }
        event.Veto();
        OnClose();
    });
}

CFontTest::~CFontTest() {
    // Closing first: a worker waiting to hand its answer over gives up at once.
    m_target->SetClosing(true);
    if (m_clip)
        m_clip->Destroy();
}

void CFontTest::BuildControls() {
    const wxSize wide = ConvertDialogToPixels(wxSize(190, 12));
    auto field = [this, wide](int id, const char* text, long style = 0) {
        return new wxTextCtrl(this, id, U8(text), wxDefaultPosition, wide, style);
    };
    auto label = [this](const char* text) { return new wxStaticText(this, wxID_ANY, U8(text)); };
    auto button = [this](int id, const char* caption) {
        return new wxButton(this, id, U8(caption));
    };
    const int center = wxALIGN_CENTER_VERTICAL;

    auto* top = new wxFlexGridSizer(3, 6, 6);
    top->AddGrowableCol(1);
    top->Add(label("字库路径:"), 0, center);
    top->Add(field(IDC_PATH, "", wxTE_READONLY), 1, wxEXPAND);
    top->Add(button(IDC_CHOOSE_DICT, "选择字库"));

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, U8("查找范围越小查找的速度越快"));
    auto* grid = new wxFlexGridSizer(3, 6, 6);
    grid->AddGrowableCol(1);
    grid->Add(label("查找范围:"), 0, center);
    grid->Add(field(IDC_RANGE, "0,0,0,0", wxTE_READONLY), 1, wxEXPAND);
    grid->Add(button(IDC_CHOOSE_RANGE, "选择范围"));
    grid->Add(label("颜色格式:"), 0, center);
    grid->Add(field(IDC_COLOR, ""), 1, wxEXPAND);
    grid->AddSpacer(0);
    grid->Add(label("相识度:"), 0, center);
    grid->Add(field(IDC_SIMILARITY, "0.9"), 1, wxEXPAND);
    grid->AddSpacer(0);
    grid->Add(label("文字查找:"), 0, center);
    grid->Add(field(IDC_FIND_TEXT, ""), 1, wxEXPAND);
    grid->AddSpacer(0);
    grid->Add(label("查找结果:"), 0, center);
    grid->Add(field(IDC_FIND_RESULT, "", wxTE_READONLY), 1, wxEXPAND);
    grid->Add(button(IDC_FIND, "文字查找"));
    grid->Add(label("OCR查找:"), 0, center);
    grid->Add(field(IDC_OCR_TEXT, ""), 1, wxEXPAND);
    grid->Add(button(IDC_OCR, "OCR查找"));
    box->Add(grid, 1, wxEXPAND | wxALL, 6);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    wxButton* generateOcr = button(IDC_GENERATE_OCR, "生成OCR代码");
    buttons->Add(generateOcr);
    buttons->Add(button(IDC_GENERATE_FIND, "生成文字查找代码"), 0, wxLEFT, 6);
    generateOcr->SetDefault();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 0, wxEXPAND | wxALL, 10);
    sizer->Add(box, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(sizer);
}

wxTextCtrl* CFontTest::Field(int id) const {
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

wxButton* CFontTest::Button(int id) const {
    return dynamic_cast<wxButton*>(FindWindow(id));
}

void CFontTest::Show(const std::string& dictPath, const std::string& colorText) {
    Field(IDC_COLOR)->ChangeValue(
        U8(colorText.empty() ? kDefaultFontTestColorField : colorText.c_str()));
    Field(IDC_PATH)->ChangeValue(U8(dictPath.c_str()));
    // The main window is the outermost parent (the editor page lives in the snapshot frame,
    // whose parent is the main window).
    wxWindow* main = GetParent();
    while (main && main->GetParent())
        main = main->GetParent();
    if (main) {
        const wxRect area = main->GetScreenRect();
        const wxSize size = GetSize();
        Move(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
    } else {
        CentreOnScreen();
    }
    wxDialog::Show(true);
    Raise();
}

void CFontTest::OnClose() {
    Hide();
}

void CFontTest::EnableTestButtons(bool enable) {
    Button(IDC_FIND)->Enable(enable);
    Button(IDC_OCR)->Enable(enable);
}

void CFontTest::StartFind(int mode) {
    IDeviceLink* device = m_shell.Device();
    if (!device) {
        m_shell.Dialogs().MessageBox(kNoDeviceLink, wxOK | wxICON_INFORMATION, this);
        return;
    }
    if (!device->IsConnected()) {
        m_shell.SearchDevice(this);
        return;
    }
    EnableTestButtons(false);
    FontTestRequest request;
    if (!ReadFindParams(mode, &request))
        return;
    m_testRunning = true;
    // The device services own the worker; it reaches the dialog only through its target.
    const bool started = device->StartWork([target = m_target, this, request](DevClient& client) {
        FontTestThreadProc(target, this, request, client);
    });
    if (!started) {
        m_testRunning = false;
        EnableTestButtons(true);
    }
}

bool CFontTest::ReadFindParams(int mode, FontTestRequest* request) {
    FontTestFields fields;
    fields.range = Field(IDC_RANGE)->GetValue().utf8_string();
    fields.color = Field(IDC_COLOR)->GetValue().utf8_string();
    fields.findText = Field(IDC_FIND_TEXT)->GetValue().utf8_string();
    fields.similarity = Field(IDC_SIMILARITY)->GetValue().utf8_string();
    fields.dictPath = PathParts(Field(IDC_PATH)->GetValue().utf8_string()).Native();
    if (ReadFontTestRequest(mode, fields, request))
        return true;
    m_shell.Dialogs().MessageBox(kFindTextMissingMessage, wxOK | wxICON_EXCLAMATION, this);
    // A test already under way keeps its buttons disabled until its answer arrives.
    EnableTestButtons(!m_testRunning);
    return false;
}

void CFontTest::GenerateCode(int mode) {
    FontTestRequest request;
    if (!ReadFindParams(mode, &request))
        return;
    CCodeDlg dialog(this);
    dialog.SetCode(BuildFontTestCode(request));
    m_shell.Dialogs().ShowModal(dialog);
}

void CFontTest::OnChooseDict() {
    std::string path = ChooseDictFile(m_shell.Dialogs(), this, false);
    if (!path.empty())
        Field(IDC_PATH)->ChangeValue(U8(path.c_str()));
}

void CFontTest::OnChooseRange() {
    if (!m_view.StartShotRangeClip(m_clip))
        m_shell.Dialogs().MessageBox(kRangeNeedsShot, wxOK | wxICON_INFORMATION, this);
}

void CFontTest::OnClipRange(const TrackRect& rect) {
    wxPoint topLeft, bottomRight;
    if (!m_view.ShotRangeFromScreen(rect, &topLeft, &bottomRight))
        return;
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", topLeft.x, topLeft.y, bottomRight.x,
                  bottomRight.y);
    Field(IDC_RANGE)->ChangeValue(text);
}

void CFontTest::ShowResult(int mode, const FontTestResult& result) {
    if (mode != kFontTestOcr) {
        char text[64];
        std::snprintf(text, sizeof text, "x=%d,y=%d", result.x, result.y);
        Field(IDC_FIND_RESULT)->ChangeValue(text);
    } else {
        Field(IDC_OCR_TEXT)->ChangeValue(U8(result.text.c_str()));
    }
    m_testRunning = false;
    EnableTestButtons(true);
}

void FontTestThreadProc(std::shared_ptr<MessageTarget> target, CFontTest* dialog,
                        FontTestRequest request, DevClient& client) {
    FontTestResult result;
    const PathParts dict(request.dictPath);
    const std::string path = dict.Native();
    const FontTestRange& r = request.range;
    if (dict.IsFile() && !target->IsClosing()) {
        if (request.mode == kFontTestFindStr) {
            int x = -1, y = -1;
            result.code =
                client.TestFindStr(r.x1, r.y1, r.x2, r.y2, request.findText.c_str(),
                                   request.color.c_str(), path.c_str(), request.similarity, &x, &y);
            result.x = x;
            result.y = y;
            result.valid = true;
        } else if (char* reply = client.TestOcr(r.x1, r.y1, r.x2, r.y2, request.color.c_str(),
                                                path.c_str(), request.similarity)) {
            result.text = ShowableText(reply);
            std::free(reply);
            result.valid = true;
        }
    }
    const int mode = request.mode;
    // Posted, not sent: the worker belongs to the device services, which join it without
    // waiting for the user-interface thread.
    PostToWindow(target, [dialog, mode, result] { dialog->ShowResult(mode, result); });
}
