#pragma once

// The modeless find-and-replace dialog " 查找和替换". It finds and replaces in the main window's
// active code view (the text is a pattern of the editing control's regular expressions), and
// finds a plain text in files (the current document, all open documents or the current project)
// on a worker that writes one output-pane line per hit. The texts used are kept in two history
// lists stored in the settings file.
//
// The main frame creates it on a code view's first request and hands it that view's file and
// selection; closing it by its close box destroys it and writes the histories. Esc only hides it.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <wx/dialog.h>

#include "editor/core/find_history.h"

#include "platform/command_ids.h"

class IShell;
class MessageTarget;
class wxButton;
class wxCheckBox;
class wxComboBox;

// Output lines of find all: a file of no open project searched alone though the project was
// asked for; no hit (followed by the text searched, in quotes).
inline constexpr char kFindAllOutsideProject[] =
    "查找所有：当前文件不属于已打开的项目，只查找了当前文件";
inline constexpr char kFindAllNothingFound[] = "查找所有：未找到";

// Control ids of the dialog.
inline const int IDC_FIND_PREV = ReserveWxIds(1);
inline const int IDC_FIND_NEXT = ReserveWxIds(1);
inline const int IDC_REPLACE = ReserveWxIds(1);
inline const int IDC_REPLACE_ALL = ReserveWxIds(1);
inline const int IDC_WHOLE_WORD = ReserveWxIds(1);
inline const int IDC_MATCH_CASE = ReserveWxIds(1);
inline const int IDC_FIND_TEXT = ReserveWxIds(1);
inline const int IDC_REPLACE_TEXT = ReserveWxIds(1);
inline const int IDC_FIND_SCOPE = ReserveWxIds(1);
inline const int IDC_FIND_ALL = ReserveWxIds(1);

class CToolsWnd : public wxDialog {
public:
    // The kinds of FindInDocument.
    enum FindKind { kFindPrevious = 1, kFindNext = 2, kReplace = 3, kReplaceAll = 4 };

    // The shell finds the project of a file and shows the message boxes.
    CToolsWnd(wxWindow* parent, IShell& shell);
    ~CToolsWnd() override;

    // Writes the histories and destroys the window.
    bool Destroy() override;

    // A code view asked: histories from the settings file; the view's selection (`selection`)
    // as the find text when its file (`documentPath`) belongs to an open project.
    void InitFromView(const std::string& documentPath, const std::string& selection);
    // Find previous / next, replace, replace all in the active code view.
    void FindInDocument(int kind, int needsReplacement);
    // " 查找所有": starts a find-all run over the chosen scope.
    void OnFindAll();
    // History rule: selects the entry equal to text, or inserts text at the top.
    void FindComboItem(wxComboBox* combo, const std::string& text);

    // A find-all run has ended with `hits` hits (on the user-interface thread).
    void OnFindDone(int hits);

    // The histories as the lists show them, newest first.
    FindHistories GetHistories() const;
    // Writes the histories into the settings file now.
    bool SaveHistories() const;

    wxComboBox* GetFindCombo() const { return m_cbFind; }
    wxComboBox* GetReplaceCombo() const { return m_cbReplace; }
    wxComboBox* GetScopeCombo() const { return m_cbScope; }
    wxCheckBox* GetWholeWordCheck() const { return m_chkWholeWord; }
    wxCheckBox* GetMatchCaseCheck() const { return m_chkMatchCase; }
    wxButton* GetButton(int id) const;

private:
    void CreateControls();
    void BindEvents();
    void OnCharHook(wxKeyEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnActivate(wxActivateEvent& event);
    void FocusFindNext();
    void FillList(wxComboBox* combo, const std::vector<std::string>& entries);
    // The project file of the open project holding path; empty when none does.
    std::string ProjectFileFor(const std::string& path) const;

    wxComboBox* m_cbFind = nullptr;
    wxComboBox* m_cbReplace = nullptr;
    wxComboBox* m_cbScope = nullptr;
    wxCheckBox* m_chkWholeWord = nullptr;
    wxCheckBox* m_chkMatchCase = nullptr;
    wxButton* m_btnFindPrev = nullptr;
    wxButton* m_btnFindNext = nullptr;
    wxButton* m_btnReplace = nullptr;
    wxButton* m_btnReplaceAll = nullptr;
    wxButton* m_btnFindAll = nullptr;
    std::shared_ptr<MessageTarget> m_target;
    std::thread m_findWorker; // the find-all search; stopped and joined by the destructor
    std::atomic<bool> m_stopFind{false};
    std::string m_findText; // of the last find-all run, for its "nothing found" line
    IShell& m_shell;
    bool m_historyLoaded = false; // the lists hold what the settings file had, plus new texts
    bool m_focusFindNext = false; // "查找下一个" takes the focus when the window is activated
    bool m_historySaved = false;  // written on Destroy; the destructor need not write again
};
