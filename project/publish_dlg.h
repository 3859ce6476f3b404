#pragma once

// The publish dialog "打包助手": builds a packed script or an Android package of one project on a
// worker thread, with a timed progress bar, log lines in the output pane and a closing message.

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/timer.h>

#include "project/core/apk_tools.h"
#include "project/core/publish_build.h"

class CPictureEx;
class IDesktop;
class IDialogs;
class IScriptEvent;
class MessageTarget;
class wxButton;
class wxChoice;
class wxGauge;
class wxKeyEvent;
class wxTextCtrl;

class CPublishDlg : public wxDialog {
public:
    // Control ids of the dialog. The two buttons' ids exceed wx's range and stay Windows
    // numbers only; their windows are reached through the accessors.
    static constexpr int kIdType = 1052;
    static constexpr int kIdAppName = 1001;
    static constexpr int kIdPackageName = 1002;
    static constexpr int kIdVersion = 1003;
    static constexpr int kIdResultPath = 1004;
    static constexpr int kIdOpenFolder = 32844;
    static constexpr int kIdIcon = 1025;
    static constexpr int kIdChangeIcon = 32843;
    static constexpr int kIdUpdateUrl = 1005;
    static constexpr int kIdUpdateHelp = 1051;
    static constexpr int kIdProgress = 1026;

    // Its message boxes and the icon chooser go through `dialogs`; the opener shows it with
    // dialogs.ShowModal.
    CPublishDlg(wxWindow* parent, IDialogs& dialogs, IDesktop& desktop);
    ~CPublishDlg() override;

    // Set by the opener before the dialog is shown.
    void SetListener(IScriptEvent* listener) { m_listener = listener; }
    void SetProjectFile(const std::string& path) { m_projectFile = path; }
    // Where the build finds the Java tools and works; the program's own layout by default.
    void SetPaths(const PublishPaths& paths) { m_paths = paths; }
    const std::string& GetProjectFile() const { return m_projectFile; }
    IScriptEvent* GetListener() const { return m_listener; }

    // "生成": checks the fields and starts the build.
    void OnOK();
    // "修改图标": asks for a PNG file and takes it as launcher icon.
    void OnChangeIcon();
    // "打开保存位置": shows the last result in the file manager.
    void OnOpenFolder();
    // Holds the image of path (the default icon for an empty path) when the picture control
    // accepts it; a refused or unreadable image leaves no icon, and the picture shows the
    // template's, which the package then keeps. True when an icon is held.
    bool LoadIconImage(const std::string& path);

    bool IsBusy() const { return m_busy; }
    const std::string& GetResultPath() const { return m_resultPath; }
    const LauncherIcon& GetIcon() const { return m_icon; }

    wxChoice* typeBox() const { return m_typeBox; }
    wxTextCtrl* appNameEdit() const { return m_appNameEdit; }
    wxTextCtrl* packageNameEdit() const { return m_packageEdit; }
    wxTextCtrl* versionEdit() const { return m_versionEdit; }
    wxTextCtrl* resultPathEdit() const { return m_resultEdit; }
    wxTextCtrl* updateUrlEdit() const { return m_updateEdit; }
    wxTextCtrl* updateHelpEdit() const { return m_helpEdit; }
    wxGauge* progressBar() const { return m_progress; }
    wxButton* buildButton() const { return m_buildButton; }
    wxButton* openFolderButton() const { return m_openFolderButton; }
    wxButton* changeIconButton() const { return m_changeIconButton; }
    CPictureEx* iconPicture() const { return m_picture; }

private:
    struct Job;

    void CreateControls();
    void InitControls();
    void ShowTemplateIcon();
    // The fields as the build takes them; false (after its box) when the version is no number.
    bool ReadOptions(PublishOptions* options);
    void OnPublishResult(const PublishResult& result);
    void OnProgressTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // Refuses closing while a build runs; true when the dialog may close.
    bool MayClose();

    IDialogs& m_dialogs;
    IDesktop& m_desktop;
    IScriptEvent* m_listener = nullptr;
    std::string m_projectFile;
    PublishPaths m_paths;
    LauncherIcon m_icon;
    bool m_busy = false;
    std::string m_resultPath;
    std::shared_ptr<Job> m_job;
    std::thread m_worker;
    std::shared_ptr<MessageTarget> m_target;
    wxTimer m_timer;

    wxChoice* m_typeBox = nullptr;
    wxTextCtrl* m_appNameEdit = nullptr;
    wxTextCtrl* m_packageEdit = nullptr;
    wxTextCtrl* m_versionEdit = nullptr;
    wxTextCtrl* m_resultEdit = nullptr;
    wxTextCtrl* m_updateEdit = nullptr;
    wxTextCtrl* m_helpEdit = nullptr;
    wxGauge* m_progress = nullptr;
    wxButton* m_buildButton = nullptr;
    wxButton* m_openFolderButton = nullptr;
    wxButton* m_changeIconButton = nullptr;
    CPictureEx* m_picture = nullptr;
};

// Shown when a chosen icon file does not load as an image.
inline constexpr char kPublishIconUnreadable[] = "无法读取图标文件:";
// Shown when the version number is not a whole number.
inline constexpr char kPublishVersionNotNumber[] = "请输入一个整数。";
