#pragma once

// The plug-in generator "生成插件": lists the functions a script defines, lets the author describe
// each, and compiles the script into a ".luae" plug-in beside it (or where the author chooses).

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/grid.h>

#include "base/ilog.h"
#include "project/core/plugin_gen.h"

class IDesktop;
class IDialogs;
class IScriptEvent;
class wxTextCtrl;

// The function list: one row per function with its name, description and example, and the
// push buttons "编辑" and "删除". A button acts when the left button is released over the cell
// it went down on.
class CPluginListCtrl : public wxGrid {
public:
    static constexpr int kRowHeight = 26;
    static constexpr int kEditColumn = 3;
    static constexpr int kDeleteColumn = 4;

    CPluginListCtrl(wxWindow* parent, int id);

    void SetRows(const std::vector<PluginFunctionRow>& rows);
    void SetRow(int row, const PluginFunctionRow& value);

    // The click notification of a cell: the owner's handler runs for the button columns.
    void ClickCell(int row, int col);
    std::function<void(int row, int col)> onButtonClick;

    // While the left button is down on a cell and the cursor is still in it.
    bool IsCellPressed(int row, int col) const;

private:
    void LayoutColumns();
    wxGridCellCoords CellAt(const wxPoint& windowPoint) const;
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);

    bool m_pressed = false;
    wxGridCellCoords m_pressedCell;
};

// "添加或修改函数信息": the description and the example of one function.
class CAddFunInfoDlg : public wxDialog {
public:
    // `dialogs` shows the refusal of OnOK.
    CAddFunInfoDlg(wxWindow* parent, IDialogs& dialogs);

    bool TransferDataToWindow() override;
    // "确定": refuses texts holding "<" or "/>" and stays open; an empty edit keeps the earlier
    // text.
    void OnOK();

    std::string name;
    std::string description;
    std::string example;

    wxTextCtrl* nameEdit() const { return m_nameEdit; }
    wxTextCtrl* descriptionEdit() const { return m_descriptionEdit; }
    wxTextCtrl* exampleEdit() const { return m_exampleEdit; }

private:
    wxTextCtrl* m_nameEdit = nullptr;
    wxTextCtrl* m_descriptionEdit = nullptr;
    wxTextCtrl* m_exampleEdit = nullptr;
    IDialogs& m_dialogs;
};

class CGenPluginDlg : public wxDialog, public ILog {
public:
    static constexpr int kIdSource = 1048;
    static constexpr int kIdOutput = 1002;
    static constexpr int kIdOpenLocation = 1015;
    static constexpr int kIdSetPath = 1016;
    static constexpr int kIdList = 1035;

    // Its message boxes, the function-info dialog and the save chooser go through `dialogs`;
    // the opener shows it with dialogs.ShowModal.
    CGenPluginDlg(wxWindow* parent, IDialogs& dialogs, IDesktop& desktop);

    // Set by the opener before the dialog is shown.
    void SetScriptPath(const std::string& path) { m_scriptPath = path; }
    void SetListener(IScriptEvent* listener) { m_listener = listener; }
    // Where the compile's work files go; the program's own folder by default.
    void SetWorkFolder(const std::string& folder) { m_workFolder = folder; }

    bool TransferDataToWindow() override;

    // "生成": compiles the script and writes the plug-in file; the dialog stays open.
    void OnOK();
    // "设置路径": asks where the plug-in goes.
    void OnSetPath();
    // "打开位置": shows the script in the file manager.
    void OnOpenLocation();
    void EditRow(int row);
    void DeleteRow(int row);

    // ILog: a compile error of the script.
    void Log(int line, const char* file, const char* text) override;

    const std::vector<PluginFunctionRow>& GetRows() const { return m_rows; }
    IScriptEvent* GetListener() const { return m_listener; }
    const std::string& GetScriptPath() const { return m_scriptPath; }
    wxTextCtrl* sourceEdit() const { return m_sourceEdit; }
    wxTextCtrl* outputEdit() const { return m_outputEdit; }
    CPluginListCtrl* list() const { return m_list; }

private:
    IDialogs& m_dialogs;
    IDesktop& m_desktop;
    std::string m_scriptPath;
    IScriptEvent* m_listener = nullptr; // kept for the opener; compile errors have their own box
    std::string m_workFolder;
    std::vector<PluginFunctionRow> m_rows;

    wxTextCtrl* m_sourceEdit = nullptr;
    wxTextCtrl* m_outputEdit = nullptr;
    CPluginListCtrl* m_list = nullptr;
};
