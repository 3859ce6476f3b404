#include "snaptools/dict_font_dlg.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/app_paths.h"
#include "base/path_parts.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "services/settings.h"
#include "snaptools/dict_binar_ctrl.h"
#include "snaptools/dict_file_chooser.h"
#include "snaptools/dict_list_box.h"
#include "snaptools/dict_row_col_dlg.h"
#include "snaptools/font_test_dlg.h"
#include "snaptools/snap_clip_wnd.h"
#include "snaptools/snap_frame_view.h"

namespace {

const char* const kDictPathKey = "dictpath";
const char* const kMakeDictFirst = "请先制作字库";
const char* const kSelectLineFirst = "请先在列表选择一条文字描述";
const char* const kForbiddenChars = "定义的文字不能包含(.$)字符";
const char* const kBadText = "请定义一个合法的文字";
const char* const kSaved = "保存成功";
const char* const kSaveFailed = "保存失败";
const char* const kDictBadLine = "字库文件第%d行有错误，字库没有载入，该文件也不会被改写:\n%s";
const char* const kDictUnreadable = "字库文件无法读取，字库没有载入，该文件也不会被改写:\n%s";
const char* const kDictTooLarge = "字库文件过大，字库没有载入，该文件也不会被改写:\n%s";
const char* const kDictNoGlyph = "字库文件里没有一行字库，字库是空的:\n%s";
const char* const kDictKeptDamaged = "字库文件有错误，修改没有写入该文件，请用\"字库另存为\"保存";

wxString U8(const std::string& text) {
    return wxString::FromUTF8(text.c_str());
}

std::string NativePath(const std::string& path) {
    return PathParts(path).Native();
}

// A spacing as the cut takes it: negative values (from a value beyond int) count as 0.
int GapOf(unsigned spacing) {
    return spacing > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(spacing);
}

} // namespace

CFontDlg::CFontDlg(wxWindow* parent, IShell& shell, CSnapFrameView& view)
    : wxPanel(parent, wxID_ANY), m_shell(shell), m_view(view) {
    BuildControls();
    m_fontTest = new CFontTest(this, shell, view);
    m_clip = new CSnapCipWnd;
    if (!m_clip->Create(this)) {
        m_clip->Destroy();
        m_clip = nullptr;
    }
    InitDictPath();

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnClip(); }, IDC_CLIP);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOneGlyph(); }, IDC_ONE_GLYPH);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnManyGlyphs(); }, IDC_MANY_GLYPHS);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddText(); }, IDC_ADD_TEXT);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IDC_DELETE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpen(); }, IDC_OPEN);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnReload(); }, IDC_RELOAD);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSaveAs(); }, IDC_SAVE_AS);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnTest(); }, IDC_TEST);
    Bind(
        wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnListDoubleClick(); }, IDC_LIST);
}

CFontDlg::~CFontDlg() {
    if (m_clip)
        m_clip->Destroy();
}

void CFontDlg::BuildControls() {
    SetSize(ConvertDialogToPixels(wxSize(200, 165)));
    auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto size = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
    auto button = [&](int id, const char* caption, int x, int y, int w) {
        new wxButton(this, id, U8(caption), at(x, y), size(w, 14));
    };
    auto label = [&](const char* caption, int x, int y, int w) {
        new wxStaticText(this, wxID_ANY, U8(caption), at(x, y), size(w, 8));
    };

    m_binar = new CBinarCtrl(this, IDC_BINAR, at(7, 7), size(138, 46));
    button(IDC_CLIP, "选取范围", 150, 7, 45);
    button(IDC_ONE_GLYPH, "点阵单个", 150, 23, 45);
    button(IDC_MANY_GLYPHS, "点阵多个", 150, 39, 45);
    label("文字定义", 7, 60, 32);
    m_text = new wxTextCtrl(this, IDC_TEXT, wxEmptyString, at(40, 58), size(56, 12));
    button(IDC_ADD_TEXT, "添加到文字库", 99, 57, 56);
    button(IDC_DELETE, " 删除", 158, 57, 37);
    m_list = new CDictListBox(this, IDC_LIST, at(7, 74), size(138, 56));
    button(IDC_OPEN, "打开字库", 150, 74, 45);
    button(IDC_RELOAD, "编辑字库", 150, 90, 45);
    button(IDC_SAVE_AS, "字库另存为", 150, 106, 45);
    button(IDC_TEST, "测试字库", 150, 122, 45);
    label("颜色格式", 7, 137, 32);
    m_color =
        new wxTextCtrl(this, IDC_COLOR, wxEmptyString, at(40, 135), size(155, 12), wxTE_READONLY);
    label("字库路径", 7, 152, 32);
    m_path =
        new wxTextCtrl(this, IDC_PATH, wxEmptyString, at(40, 150), size(155, 12), wxTE_READONLY);
}

void CFontDlg::InitDictPath() {
    std::string path = (PathParts(GetDictPath()) + PathParts(kDefaultDictFileName)).Native();
    std::string remembered;
    if (GetConfigValue(kDictPathKey, &remembered) && PathParts(remembered).IsFile())
        path = remembered;
    m_path->ChangeValue(U8(path));
    DictLoadResult result = LoadDict(path, false);
    // The page is made with the pane; the box waits until the window is up.
    if (!result.ok())
        CallAfter([this, result] { ReportLoadFailure(result); });
}

std::string CFontDlg::DictPath() const {
    return m_path->GetValue().utf8_string();
}

std::vector<std::string> CFontDlg::ListLines() const {
    return m_list->Lines();
}

void CFontDlg::SetColorPoints(const PickPointList& points) {
    std::string text;
    for (const PickPoint& point : points) {
        char item[32];
        if (!text.empty())
            text += '|';
        std::snprintf(item, sizeof item, "%06X", point.color);
        text += item;
        if (point.offset != 0) {
            std::snprintf(item, sizeof item, "-%06X", point.offset);
            text += item;
        }
    }
    m_color->ChangeValue(text.empty() ? wxString() : U8("\"" + text + "\""));
    m_binar->Binarize(text);
}

void CFontDlg::OnClipBitmap(BgrImage* clip) {
    if (clip && m_binar->SetPicture(*clip))
        m_pictureLoaded = true;
}

DictLoadResult CFontDlg::LoadDict(const std::string& path, bool report) {
    m_list->Clear();
    m_dict.clear();
    DictLoadResult result = LoadDictFile(NativePath(path), &m_dict);
    if (result.ok()) {
        m_damagedPath.clear();
    } else {
        m_dict.clear();
        m_damagedPath = NativePath(path);
        if (report)
            ReportLoadFailure(result);
    }
    std::vector<std::string> lines;
    lines.reserve(m_dict.size());
    for (const auto& [code, text] : m_dict)
        lines.push_back(MakeDictLine(code, text));
    m_list->SetLines(std::move(lines));
    // A file with bytes but no dictionary line (blank lines only) loads as an empty dictionary;
    // the author who opened it is told why the list stays empty. An empty file is the editor's
    // own empty dictionary.
    std::error_code error;
    if (report && result.status == DictLoadStatus::kOk && m_dict.empty() &&
        std::filesystem::file_size(NativePath(path), error) > 0 && !error) {
        std::string text = kDictNoGlyph;
        text.replace(text.find("%s"), 2, DictPath());
        m_shell.Dialogs().MessageBox(text, wxOK | wxICON_EXCLAMATION, this);
    }
    return result;
}

void CFontDlg::ReportLoadFailure(const DictLoadResult& result) {
    const std::string path = DictPath();
    char line[32];
    std::snprintf(line, sizeof line, "%d", result.line);
    std::string text;
    switch (result.status) {
    case DictLoadStatus::kBadLine:
    case DictLoadStatus::kLineTooLong:
        text = kDictBadLine;
        text.replace(text.find("%d"), 2, line);
        break;
    case DictLoadStatus::kTooLarge:
        text = kDictTooLarge;
        break;
    default:
        text = kDictUnreadable;
        break;
    }
    text.replace(text.find("%s"), 2, path);
    m_shell.Dialogs().MessageBox(text, wxOK | wxICON_EXCLAMATION, this);
}

bool CFontDlg::SaveDict(const std::string& path) {
    return SaveDictFile(NativePath(path), m_dict);
}

bool CFontDlg::WriteCurrentDict() {
    const std::string path = DictPath();
    if (!m_damagedPath.empty() && NativePath(path) == m_damagedPath) {
        m_shell.Dialogs().MessageBox(kDictKeptDamaged, wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    if (SaveDict(path))
        return true;
    m_shell.Dialogs().MessageBox(kSaveFailed, wxOK | wxICON_EXCLAMATION, this);
    return false;
}

std::string CFontDlg::SelectedLine() const {
    const int selected = m_list->GetSelection();
    return selected == wxNOT_FOUND ? std::string() : m_list->Lines()[selected];
}

void CFontDlg::ShowCodes(const std::vector<GlyphCode>& codes, bool withText) {
    if (codes.empty())
        return;
    std::vector<std::string> lines;
    lines.reserve(codes.size());
    for (const GlyphCode& code : codes) {
        auto found = withText ? m_dict.find(code) : m_dict.end();
        lines.push_back(found == m_dict.end() ? code : MakeDictLine(code, found->second));
    }
    m_list->SetLines(std::move(lines));
}

void CFontDlg::OnClip() {
    if (m_clip)
        m_clip->Start(TrackRect(), kClipCapture);
}

void CFontDlg::OnOneGlyph() {
    if (!m_pictureLoaded)
        return;
    std::vector<GlyphCode> codes;
    if (m_binar->ExtractGlyphs(&codes, kSingleGlyphGap, kSingleGlyphGap) > 0)
        ShowCodes(codes, false);
}

void CFontDlg::OnManyGlyphs() {
    if (!m_pictureLoaded)
        return;
    CRowColDlgSet dialog(this, m_shell.Dialogs());
    if (m_shell.Dialogs().ShowModal(dialog) != wxID_OK)
        return;
    std::vector<GlyphCode> codes;
    if (m_binar->ExtractGlyphs(&codes, GapOf(dialog.rowSpacing), GapOf(dialog.colSpacing)) > 0)
        ShowCodes(codes, true);
}

void CFontDlg::OnAddText() {
    if (m_list->IsEmpty()) {
        m_shell.Dialogs().MessageBox(kMakeDictFirst, wxOK | wxICON_INFORMATION, this);
        return;
    }
    const int selected = m_list->GetSelection();
    if (selected == wxNOT_FOUND) {
        m_shell.Dialogs().MessageBox(kSelectLineFirst, wxOK | wxICON_INFORMATION, this);
        return;
    }
    const std::string text = m_text->GetValue().utf8_string();
    switch (CheckGlyphText(text)) {
    case GlyphTextCheck::kForbiddenChar:
        m_shell.Dialogs().MessageBox(kForbiddenChars, wxOK | wxICON_EXCLAMATION, this);
        return;
    case GlyphTextCheck::kBadText:
        m_shell.Dialogs().MessageBox(kBadText, wxOK | wxICON_EXCLAMATION, this);
        return;
    case GlyphTextCheck::kOk:
        break;
    }
    GlyphCode code;
    std::string oldText;
    if (!ParseDictLine(SelectedLine(), &code, &oldText))
        return;
    m_dict[code] = text;
    // The list keeps showing what the dictionary holds, also when the file cannot be written
    // (that is reported, and "字库另存为" can still keep the work).
    m_list->SetString(selected, U8(MakeDictLine(code, text)));
    WriteCurrentDict();
}

void CFontDlg::OnDelete() {
    const int selected = m_list->GetSelection();
    if (selected == wxNOT_FOUND) {
        m_shell.Dialogs().MessageBox(kSelectLineFirst, wxOK | wxICON_INFORMATION, this);
        return;
    }
    GlyphCode code;
    std::string text;
    if (!ParseDictLine(SelectedLine(), &code, &text))
        return;
    m_dict.erase(code);
    m_list->Delete(selected);
    WriteCurrentDict();
}

void CFontDlg::OnOpen() {
    const std::string path = ChooseDictFile(m_shell.Dialogs(), this, false);
    if (path.empty())
        return;
    SetConfigValue(kDictPathKey, path);
    m_path->ChangeValue(U8(path));
    LoadDict(path);
}

void CFontDlg::OnReload() {
    const std::string path = DictPath();
    if (PathParts(path).IsFile())
        LoadDict(path);
}

void CFontDlg::OnSaveAs() {
    std::string path = ChooseDictFile(m_shell.Dialogs(), this, true);
    if (path.empty())
        return;
    if (!wxFileName(U8(path)).HasExt())
        path += ".txt";
    const bool saved = SaveDict(path);
    // Writing over the damaged file by the author's own choice makes it a sound one again.
    if (saved && NativePath(path) == m_damagedPath)
        m_damagedPath.clear();
    m_shell.Dialogs().MessageBox(saved ? kSaved : kSaveFailed, wxOK | wxICON_INFORMATION, this);
}

void CFontDlg::OnTest() {
    m_fontTest->Show(DictPath(), m_color->GetValue().utf8_string());
}

void CFontDlg::OnListDoubleClick() {
    const std::string line = SelectedLine();
    if (!line.empty())
        m_view.ShowGlyph(line);
}
