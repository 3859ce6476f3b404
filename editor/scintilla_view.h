#pragma once

// A view hosting one Scintilla control: the edit, clipboard and undo commands, loading and
// saving the control's text, the search helpers the find dialog uses, and the control's
// notifications as virtual operations.

#include <memory>
#include <string>
#include <vector>

#include <wx/docview.h>

#include "base/script_encoding.h"
#include "editor/code_print.h"
#include "editor/scintilla_ctrl.h"
#include "platform/shell_doc_template.h"

class wxStyledTextEvent;
class wxUpdateUIEvent;

// The shell it works with comes from its template (see ShellClient).
class CScintillaView : public wxView, public ShellClient {
public:
    CScintillaView();
    ~CScintillaView() override;

    // Makes the document's tab and the control (CreateEditor); false when either fails.
    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    // The control covers the view; nothing is drawn here.
    void OnDraw(wxDC*) override {}
    // Runs once the document has its text (opened or new).
    virtual void OnInitialUpdate() {}

    CScintillaCtrl* GetEditor() const { return m_edit; }
    CScintillaCtrl* GetCtrl() const { return m_edit; }
    // Focuses the control and puts the caret on a line counted from 0 as the document's language
    // counts lines (a Lua compiler's or device's line: see CountsLinesAsLua).
    void GotoLine(int line);

    // Replaces the control's text by the file's (GBK on disk, or UTF-8 when the file is, see
    // base/script_encoding.h). On success the control is unmodified with an empty undo
    // history and the caret at 0; false with *error otherwise.
    bool LoadDocumentFile(const std::string& path, std::string* error);
    // Writes the control's text to the file in the encoding it was loaded in, atomically; a GBK
    // text holding a character GBK has not is written (and from then on kept) as UTF-8 instead,
    // *unheld getting that character (empty otherwise).
    bool SaveDocumentFile(const std::string& path, std::string* error, std::string* unheld);

    // Print command: the print dialog, then the code (or its selection) page by page.
    void OnFilePrint();
    // Page-setup command: the margins, loaded from and saved to the profile.
    void OnFilePageSetup();
    // First position of each page of the last print job.
    const std::vector<int>& GetPageStarts() const { return m_aPageStart; }

    // Selects from the start of the first line to the end of the last.
    void SelectAllLines();
    virtual void ClearText();

    // Paste with indentation: the clipboard's text, its line ends as the document's, and every
    // line after the first indented to the caret line's indentation.
    void PasteWithIndentation();

    // Search helpers (the find dialog drives the control itself).
    virtual void OnSearchFailed(const std::string& text, int flags);
    virtual bool SearchFromSelection(const std::string& text, bool forward, bool matchCase,
                                     bool wholeWord, bool regExp);
    virtual bool SelectionMatches(const std::string& text, bool matchCase, bool wholeWord,
                                  bool regExp);
    // Finds text in [start, end) (backwards when end < start), selects it; -1 when not found.
    virtual int FindAndSelectRange(int flags, int start, int end, const std::string& text);

    // Notifications of the control.
    virtual void OnStyleNeeded(wxStyledTextEvent&) {}
    virtual void OnCharAdded(wxStyledTextEvent&) {}
    virtual void OnSavePointReached(wxStyledTextEvent&) {}
    virtual void OnSavePointLeft(wxStyledTextEvent&) {}
    virtual void OnModifyAttemptReadOnly(wxStyledTextEvent&) {}
    virtual void OnDoubleClick(wxStyledTextEvent&) {}
    virtual void OnUpdateUI(wxStyledTextEvent&) {}
    virtual void OnModified(wxStyledTextEvent&) {}
    virtual void OnMacroRecord(wxStyledTextEvent&) {}
    virtual void OnMarginClick(wxStyledTextEvent& event);
    virtual void OnNeedShown(wxStyledTextEvent&) {}
    virtual void OnPainted(wxStyledTextEvent&) {}
    virtual void OnUserListSelection(wxStyledTextEvent&) {}
    virtual void OnDwellStart(wxStyledTextEvent&) {}
    virtual void OnDwellEnd(wxStyledTextEvent&) {}
    virtual void OnZoom(wxStyledTextEvent&) {}
    virtual void OnHotSpotClick(wxStyledTextEvent&) {}
    virtual void OnHotSpotDoubleClick(wxStyledTextEvent&) {}
    virtual void OnCallTipClick(wxStyledTextEvent&) {}
    virtual void OnAutoCSelection(wxStyledTextEvent&) {}
    virtual void OnEditorChange() {}
    virtual void OnEditorSetFocus() {}
    virtual void OnEditorKillFocus() {}

protected:
    // Makes the control as a child of `parent`; the view owns it with the frame.
    virtual CScintillaCtrl* CreateEditor(wxWindow* parent);
    // Whether lines are counted as Lua counts them (a line feed and carriage return, in either
    // order, are one break) rather than as the control does (LF CR is two).
    virtual bool CountsLinesAsLua() const { return false; }
    // True when an edit command of the frame is meant for this view's control: the control has
    // the focus, or no other window of the program does.
    bool CommandTargetsEditor() const;

    CScintillaCtrl* m_edit = nullptr;
    bool m_firstSearch = true;    // search from the start; set again when a search fails
    bool m_honourReadOnly = true; // loading makes the control read-only for read-only files
    ScriptEncoding m_encoding = ScriptEncoding::kGbk; // of the file last loaded
    std::vector<int> m_aPageStart;                    // filled while a job paginates
    PrintMargins m_rMargin;                           // page-setup margins
    bool m_usingMetric = LocaleIsMetric();
    bool m_persistMarginSettings = true; // margins kept in the profile section "PageSetup"

private:
    // Handlers bound on the control reach the view through this; cleared when the view goes,
    // since the control may outlive it until its frame is destroyed.
    std::shared_ptr<CScintillaView*> m_self;

    void BindNotifications();
    void BindEditCommands();
    void OnEditCommand(int windowsId);
    bool IsEditCommandEnabled(int windowsId);
    bool CanPaste();
};
