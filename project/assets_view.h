#pragma once

// The resource-package view: the package's files in a list with file-type icons, a button bar
// and a context menu that add files from disk, delete them, and extract them into a folder.
// Every command changes the archive on disk at once.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/docview.h>
#include <wx/imaglist.h>

#include "platform/shell_doc_template.h"
#include "project/assets_file_icon.h"

class CResToolBar;
class wxListCtrl;
class wxMenu;
class wxPanel;

// The shell it works with comes from its template (see ShellClient).
class CAssetsView : public wxView, public ShellClient {
public:
    // View modes.
    static constexpr int kLargeIcons = 1;
    static constexpr int kSmallIcons = 2;
    static constexpr int kDetails = 4;

    CAssetsView();
    ~CAssetsView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    void OnDraw(wxDC*) override {}
    // The first update is the initial one; later ones reload the package.
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnInitialUpdate();

    // Shows the package's files in a mode.
    void LoadPackage(const std::string& path, int mode);
    // Shows one file; a file from disk is first put into the package. False when nothing was
    // shown or changed (declined, or the package could not take the file).
    bool AddItem(const std::string& nameOrPath, uint64_t size, bool fromDisk, int mode);

    void OnAddFiles();
    void OnDeleteFiles();
    void OnDeleteAll();
    void OnExtractFiles();
    void OnExtractAll();

    // The resource list's context menu for a right click at a point in screen coordinates on the
    // list; null elsewhere (the default handling applies).
    std::unique_ptr<wxMenu> PrepareContextMenu(const wxPoint& screenPoint);

    wxPanel* GetWindow() const { return m_window; }
    wxListCtrl* GetList() const { return m_list; }
    CResToolBar* GetToolBar() const { return m_toolBar; }
    int GetMode() const { return m_mode; }
    std::string GetPackagePath() const;
    // The shown names in list order.
    std::vector<std::string> GetShownNames() const;

    // The file-type icons; the desktop's (CSHGetFileInfo) unless set.
    void SetIconSource(FileIconSource source) { m_iconSource = std::move(source); }

private:
    void Message(const std::string& text, long style = wxOK | wxICON_INFORMATION) const;
    // What the list shows is the package on disk now (after reading or writing it here).
    void MatchDisk();
    void CreateControls(wxWindow* parent);
    void OnCommand(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnSize(wxSizeEvent& event);
    void SetListMode(int mode);
    void EnsureColumns();
    int FindItem(const std::string& name) const;
    int IconIndex(const std::string& name, int mode);
    void ShowItem(int item, const std::string& name, uint64_t size, int icon, int mode);
    std::vector<std::string> SelectedNames() const;
    void RemoveShownItems(const std::vector<std::string>& names);
    void ArrangeTop();
    bool AskFolder(std::string* folder) const;

    wxPanel* m_window = nullptr;
    wxListCtrl* m_list = nullptr;
    CResToolBar* m_toolBar = nullptr;
    wxImageList m_largeImages;
    wxImageList m_smallImages;
    // Extension (with its ".") -> index in the image list of that size.
    std::map<std::string, int> m_largeIconCache;
    std::map<std::string, int> m_smallIconCache;
    // Shown names by their key (ResNameKey) -> the name as shown.
    std::map<std::string, std::string> m_names;
    int m_mode = kLargeIcons;
    bool m_initialised = false;
    FileIconSource m_iconSource;

    wxDECLARE_DYNAMIC_CLASS(CAssetsView);
};

// The template of resource packages: each view it makes takes its icons from the source the
// template was given (the desktop's unless set).
class CAssetsDocTemplate : public CShellDocTemplate {
public:
    using CShellDocTemplate::CShellDocTemplate;
    void SetIconSource(FileIconSource source) { m_iconSource = std::move(source); }

protected:
    wxView* DoCreateView() override;

private:
    FileIconSource m_iconSource;
};
