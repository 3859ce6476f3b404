#include "project/publish_dlg.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "base/desktop.h"
#include "platform/dialogs.h"
#include "platform/picture_ex.h"
#include "platform/picture_file.h"
#include "platform/ui_helpers.h"
#include "platform/window_message.h"

namespace {

wxString T(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

constexpr int kTimerId = 256;
constexpr int kTimerPeriodMs = 200;
constexpr char kDefaultIcon[] = "images/publish_361.png";
constexpr char kIconFilter[] = "图标 (*.png)|*.png";
constexpr PictureLimits kIconLimits{CPictureEx::kMaxCheckedSize,
                                    CPictureEx::kMaxCheckedSize* CPictureEx::kMaxCheckedSize};

// The image as the build writes it: RGBA rows, a mask turned into transparency.
LauncherIcon IconOfImage(wxImage image) {
    LauncherIcon icon;
    if (!image.IsOk())
        return icon;
    if (!image.HasAlpha())
        image.InitAlpha();
    icon.width = image.GetWidth();
    icon.height = image.GetHeight();
    const size_t pixels = static_cast<size_t>(icon.width) * icon.height;
    icon.rgba.resize(pixels * 4);
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.GetAlpha();
    for (size_t i = 0; i < pixels; ++i) {
        icon.rgba[i * 4] = rgb[i * 3];
        icon.rgba[i * 4 + 1] = rgb[i * 3 + 1];
        icon.rgba[i * 4 + 2] = rgb[i * 3 + 2];
        icon.rgba[i * 4 + 3] = alpha ? alpha[i] : 255;
    }
    return icon;
}

wxImage ImageOfIcon(const LauncherIcon& icon) {
    if (!icon.valid())
        return wxImage();
    wxImage image(icon.width, icon.height);
    image.InitAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    for (size_t i = 0, n = static_cast<size_t>(icon.width) * icon.height; i < n; ++i) {
        rgb[i * 3] = icon.rgba[i * 4];
        rgb[i * 3 + 1] = icon.rgba[i * 4 + 1];
        rgb[i * 3 + 2] = icon.rgba[i * 4 + 2];
        alpha[i] = icon.rgba[i * 4 + 3];
    }
    return image;
}

// The GTK text control shows "\r" as a glyph of its own.
std::string WithoutCarriageReturns(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

wxStaticText* Label(wxWindow* parent, const char* text) {
    return new wxStaticText(parent, wxID_ANY, T(text));
}

} // namespace

// What a build needs while it runs; shared with the worker so it outlives either side.
struct CPublishDlg::Job {
    Job(const PublishOptions& o, const PublishPaths& p, IScriptEvent* listener)
        : options(o), paths(p), compileLog(listener, o.projectFile), sink(&progress) {}
    PublishOptions options;
    PublishPaths paths;
    PublishCompileLog compileLog;
    PublishProgress progress;
    PublishProgressSink sink;
};

CPublishDlg::CPublishDlg(wxWindow* parent, IDialogs& dialogs, IDesktop& desktop)
    : wxDialog(parent, wxID_ANY, T("打包助手"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_dialogs(dialogs), m_desktop(desktop), m_paths(DefaultPublishPaths()),
      m_timer(this, kTimerId) {
    m_target = MessageTarget::Create(this);
    CreateControls();
    InitControls();
}

CPublishDlg::~CPublishDlg() {
    m_timer.Stop();
    m_target->SetClosing();
    // The dialog refuses to close while a build runs; should its window go anyway, the build
    // (whose programs run under time limits) ends first and its result is dropped.
    if (m_worker.joinable())
        m_worker.join();
}

void CPublishDlg::CreateControls() {
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    auto row = [&](const char* label, wxWindow* control) {
        grid->Add(Label(this, label), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
        grid->Add(control, 1, wxEXPAND);
    };
    m_typeBox = new wxChoice(this, kIdType);
    row("打包类型:", m_typeBox);
    m_appNameEdit = new wxTextCtrl(this, kIdAppName);
    row("应用名称:", m_appNameEdit);
    m_packageEdit = new wxTextCtrl(this, kIdPackageName);
    row("应用包名:", m_packageEdit);
    m_versionEdit = new wxTextCtrl(this, kIdVersion, wxEmptyString, wxDefaultPosition,
                                   wxDefaultSize, 0, wxTextValidator(wxFILTER_DIGITS));
    row("APK版本号:", m_versionEdit);

    auto* resultRow = new wxBoxSizer(wxHORIZONTAL);
    m_resultEdit = new wxTextCtrl(this, kIdResultPath, wxEmptyString, wxDefaultPosition,
                                  wxSize(300, -1), wxTE_READONLY);
    resultRow->Add(m_resultEdit, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_openFolderButton = new wxButton(this, wxID_ANY, T("打开保存位置"));
    resultRow->Add(m_openFolderButton);
    grid->Add(Label(this, "生成路径:"), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    grid->Add(resultRow, 1, wxEXPAND);

    auto* iconRow = new wxBoxSizer(wxHORIZONTAL);
    m_picture = new CPictureEx(this, kIdIcon, wxDefaultPosition, wxSize(100, 100), &m_dialogs);
    iconRow->Add(m_picture, 0, wxRIGHT, 8);
    m_changeIconButton = new wxButton(this, wxID_ANY, T("修改图标"));
    iconRow->Add(m_changeIconButton, 0, wxALIGN_BOTTOM);
    grid->AddSpacer(0);
    grid->Add(iconRow);

    m_updateEdit = new wxTextCtrl(this, kIdUpdateUrl);
    row("更新地址:", m_updateEdit);
    m_helpEdit = new wxTextCtrl(this, kIdUpdateHelp, wxEmptyString, wxDefaultPosition,
                                wxSize(-1, 150), wxTE_MULTILINE | wxTE_READONLY);
    grid->Add(Label(this, "更新说明:"), 0, wxALIGN_TOP | wxALIGN_RIGHT);
    grid->Add(m_helpEdit, 1, wxEXPAND);

    m_progress = new wxGauge(this, kIdProgress, 100);
    m_buildButton = new wxButton(this, wxID_OK, T("生成"));
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(m_progress, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    bottom->Add(m_buildButton);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    m_changeIconButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangeIcon(); });
    m_openFolderButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpenFolder(); });
    Bind(wxEVT_BUTTON, &CPublishDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CPublishDlg::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &CPublishDlg::OnCharHook, this);
    // With no cancel button wx would turn the close box and Esc into a click on "生成"; both
    // come to OnClose instead, and an allowed close ends the dialog with wxID_CANCEL.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_TIMER, &CPublishDlg::OnProgressTimer, this, kTimerId);
}

void CPublishDlg::InitControls() {
    SetDialogIcons(this);
    m_picture->SetMode(CPictureEx::kModeCentred);
    LoadIconImage(std::string());
    PublishOptions defaults;
    m_appNameEdit->ChangeValue(T(defaults.appName));
    m_packageEdit->ChangeValue(T(defaults.packageName));
    m_versionEdit->ChangeValue(wxString::Format("%d", defaults.version));
    m_progress->SetValue(0);
    m_typeBox->Append(T("打包apk"));
    m_typeBox->Append(T("打包脚本"));
    m_typeBox->SetSelection(kPublishApk);
    m_helpEdit->ChangeValue(T(WithoutCarriageReturns(kPublishUpdateHelp)));
}

bool CPublishDlg::LoadIconImage(const std::string& path) {
    m_icon = LauncherIcon();
    wxImage image;
    bool tooLarge = false;
    if (path.empty()) {
        image = LoadPngResource(kDefaultIcon);
    } else {
        // An icon larger than the picture takes is refused before it is decoded.
        PictureCheck check;
        LoadPictureImage(path, kIconLimits, &image, &check);
        tooLarge = check.problem == PictureProblem::kTooLarge;
    }
    if (!path.empty() && !image.IsOk() && !tooLarge) {
        // Not an image: nothing would be written as icon, so say so instead of the size box.
        ShowTemplateIcon();
        m_dialogs.MessageBox(kPublishIconUnreadable + path, wxOK | wxICON_WARNING, this);
        return false;
    }
    if (!m_picture->SetImageChecked(image)) {
        ShowTemplateIcon();
        return false;
    }
    m_icon = IconOfImage(image);
    return !m_icon.empty();
}

// Without an icon of its own the package keeps the template's: the picture shows that one.
void CPublishDlg::ShowTemplateIcon() {
    LauncherIcon icon;
    ReadTemplateIcon(m_paths.templateApk, kMaxLauncherIconSide, &icon);
    m_picture->SetMode(CPictureEx::kModeCentred);
    m_picture->SetImage(ImageOfIcon(icon));
}

void CPublishDlg::OnChangeIcon() {
    std::vector<std::string> paths;
    if (m_dialogs.ChooseOpenFiles(this, "", kIconFilter, false, &paths) && !paths.empty())
        LoadIconImage(paths.front());
}

void CPublishDlg::OnOpenFolder() {
    if (!m_resultPath.empty())
        m_desktop.ShowInExplorer(m_resultPath);
}

bool CPublishDlg::ReadOptions(PublishOptions* options) {
    std::string version = m_versionEdit->GetValue().utf8_string();
    errno = 0;
    char* end = nullptr;
    long number = std::strtol(version.c_str(), &end, 10);
    if (version.empty() || *end != '\0' || errno == ERANGE || number < INT_MIN ||
        number > INT_MAX) {
        m_dialogs.MessageBox(kPublishVersionNotNumber, wxOK | wxICON_WARNING, this);
        m_versionEdit->SetFocus();
        return false;
    }
    options->type = m_typeBox->GetSelection() == kPublishScript ? kPublishScript : kPublishApk;
    options->projectFile = m_projectFile;
    options->appName = m_appNameEdit->GetValue().utf8_string();
    options->packageName = m_packageEdit->GetValue().utf8_string();
    options->version = static_cast<int>(number);
    options->updateUrl = m_updateEdit->GetValue().utf8_string();
    options->icon = m_icon;
    return true;
}

void CPublishDlg::OnOK() {
    if (m_busy)
        return;
    PublishOptions options;
    if (!ReadOptions(&options))
        return;
    std::string refusal = CheckPublishOptions(options);
    if (!refusal.empty()) {
        m_dialogs.MessageBox(refusal, wxOK | wxICON_WARNING, this);
        return;
    }
    EnableKeepingFocus(m_buildButton, false);
    m_busy = true;
    m_job = std::make_shared<Job>(options, m_paths, m_listener);
    m_timer.Start(kTimerPeriodMs);
    std::weak_ptr<MessageTarget> weak = m_target;
    std::shared_ptr<Job> job = m_job;
    m_worker = std::thread([this, job, weak] {
        // The build's lines go through this dialog, whose destructor lets them go before it
        // joins this thread (see OutputRoute).
        OutputRoute route(OutputThroughWindow(weak.lock()));
        PublishResult result =
            RunPublishBuild(job->options, job->paths, &job->compileLog, &job->sink);
        PostToWindow(weak.lock(), [this, result] { OnPublishResult(result); });
    });
}

void CPublishDlg::OnPublishResult(const PublishResult& result) {
    if (m_worker.joinable())
        m_worker.join();
    m_busy = false;
    m_buildButton->Enable();
    if (m_job)
        m_job->progress.Reset();
    m_timer.Stop();
    if (result.success) {
        m_resultPath = result.path;
        m_resultEdit->ChangeValue(T(m_resultPath));
        m_progress->SetValue(100);
    } else {
        m_resultPath.clear();
        m_resultEdit->ChangeValue(wxEmptyString);
    }
    m_dialogs.MessageBox(PublishResultMessage(result),
                         result.success ? wxOK | wxICON_INFORMATION : wxOK | wxICON_ERROR, this);
    m_progress->SetValue(0);
}

void CPublishDlg::OnProgressTimer(wxTimerEvent&) {
    int position = 0;
    if (m_job && m_job->progress.Tick(&position))
        m_progress->SetValue(position);
}

bool CPublishDlg::MayClose() {
    if (!m_busy)
        return true;
    m_dialogs.MessageBox(kPublishBusy, wxOK | wxICON_INFORMATION, this);
    return false;
}

void CPublishDlg::OnClose(wxCloseEvent& event) {
    if (event.CanVeto() && !MayClose()) {
        event.Veto();
        return;
    }
    event.Skip();
}

void CPublishDlg::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
        Close();
        return;
    }
    event.Skip();
}

void CPublishDlg::OnCancel(wxCommandEvent& event) {
    if (MayClose())
        event.Skip();
}
