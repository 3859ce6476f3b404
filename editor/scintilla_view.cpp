#include "editor/scintilla_view.h"

#include <filesystem>
#include <malloc.h>
#include <unistd.h>

#include <wx/stc/stc.h>
#include <wx/textentry.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include "base/line_breaks.h"
#include "editor/core/code_text.h"
#include "editor/core/gbk_file.h"
#include "editor/scintilla_ctrl.h"
#include "platform/command_ids.h"
#include "platform/doc_child_frame.h"
#include "platform/shell.h"
#include "platform/ui_helpers.h"

namespace {

constexpr size_t kTrimAfterBytes = 1024 * 1024;
constexpr std::uintmax_t kMaxPresize = 512u * 1024 * 1024;

} // namespace

CScintillaView::CScintillaView() : m_self(std::make_shared<CScintillaView*>(this)) {
    BindEditCommands();
}

CScintillaView::~CScintillaView() {
    *m_self = nullptr;
}

bool CScintillaView::OnCreate(wxDocument* doc, long flags) {
    wxAuiMDIParentFrame* parent = Shell() ? Shell()->DocumentFrame() : nullptr;
    if (!parent)
        return false;
    // Adding the tab would paint the document tabs at each of its steps; frozen, they are
    // painted once, after the document's text is in. Only the tabs: thawing a window repaints
    // all of it, and the rest of the main window has nothing new to show.
    wxWindowUpdateLocker noPaints(parent->GetClientWindow());
    auto* frame = new CChildFrame(doc, this, parent, doc->GetUserReadableName());
    m_edit = CreateEditor(frame);
    if (!m_edit) {
        frame->SetView(nullptr);
        SetDocChildFrame(nullptr);
        frame->Destroy();
        return false;
    }
    BindNotifications();
    SetFrame(frame);
    frame->Show(true);
    ActivateDocumentView(this);
    m_edit->SetFocus();
    return true;
}

CScintillaCtrl* CScintillaView::CreateEditor(wxWindow* parent) {
    auto* editor = new CScintillaCtrl;
    if (!editor->Create(parent, wxRect())) {
        delete editor;
        return nullptr;
    }
    return editor;
}

bool CScintillaView::OnClose(bool deleteWindow) {
    if (!wxView::OnClose(deleteWindow))
        return false;
    Activate(false);
    if (deleteWindow && GetFrame()) {
        GetFrame()->Destroy();
        SetFrame(nullptr);
    }
    return true;
}

void CScintillaView::GotoLine(int line) {
    if (!m_edit)
        return;
    m_edit->SetFocus();
    if (CountsLinesAsLua() && line > 0) {
        const int length = m_edit->GetLength();
        const char* text = reinterpret_cast<const char*>(m_edit->Send(SCI_GETCHARACTERPOINTER));
        const std::size_t start = LuaLineStart(std::string_view(text, length), line + 1);
        line = m_edit->LineFromPosition(static_cast<int>(start));
    }
    m_edit->Send(SCI_GOTOLINE, line);
}

bool CScintillaView::LoadDocumentFile(const std::string& path, std::string* error) {
    if (!m_edit) {
        *error = "no editor";
        return false;
    }
    CScintillaCtrl& editor = *m_edit;
    editor.Send(SCI_CANCEL);
    editor.Send(SCI_SETUNDOCOLLECTION, 0);
    editor.Send(SCI_SETREADONLY, 0);
    editor.Send(SCI_CLEARALL);
    // Room for the whole text at once: UTF-8 is at least as long as GBK, rarely much longer.
    std::error_code sizeError;
    auto fileSize = std::filesystem::file_size(std::filesystem::u8path(path), sizeError);
    if (!sizeError && fileSize > 0 && fileSize < kMaxPresize)
        editor.Send(SCI_ALLOCATE, static_cast<wxUIntPtr>(fileSize + fileSize / 8 + 1024));
    // No modification events while the text comes in: the control would copy every appended
    // piece into a wide string for its event, twice over, and the text replaces the document
    // as a whole anyway.
    const int eventMask = editor.GetModEventMask();
    editor.SetModEventMask(0);
    size_t loaded = 0;
    bool ok = ReadScriptFileAsUtf8(
        path,
        [&editor, &loaded](std::string_view piece) {
            editor.AppendTextRaw(piece.data(), static_cast<int>(piece.size()));
            loaded += piece.size();
        },
        &m_encoding, error);
    editor.SetModEventMask(eventMask);
    // The control's buffers grew piece by piece; hand the memory of the buffers they outgrew
    // back to the system rather than keeping it for later.
    if (loaded >= kTrimAfterBytes)
        malloc_trim(0);
    editor.AdoptLineEnds();
    bool readOnly = m_honourReadOnly && ::access(path.c_str(), W_OK) != 0;
    editor.Send(SCI_SETREADONLY, ok && readOnly ? 1 : 0);
    editor.Send(SCI_SETUNDOCOLLECTION, 1);
    editor.Send(SCI_EMPTYUNDOBUFFER);
    editor.Send(SCI_SETSAVEPOINT);
    // Caret and view at the start without scrolling the caret into view: that lays out the
    // caret's whole line, seconds for a file of one long line.
    editor.SetEmptySelection(0);
    editor.SetFirstVisibleLine(0);
    editor.SetXOffset(0);
    // What is not shown is styled while the program waits for the user.
    if (ok)
        editor.StyleAtIdle();
    return ok;
}

bool CScintillaView::SaveDocumentFile(const std::string& path, std::string* error,
                                      std::string* unheld) {
    unheld->clear();
    if (!m_edit) {
        *error = "no editor";
        return false;
    }
    int length = static_cast<int>(m_edit->Send(SCI_GETLENGTH));
    const char* text =
        length > 0 ? reinterpret_cast<const char*>(m_edit->Send(SCI_GETCHARACTERPOINTER)) : "";
    const std::string_view utf8(text, static_cast<size_t>(length));
    std::string first;
    const ScriptEncoding encoding = EncodingToSave(utf8, m_encoding, &first);
    if (!WriteUtf8ScriptFile(path, utf8, encoding, error))
        return false;
    m_encoding = encoding;
    *unheld = first;
    return true;
}

void CScintillaView::SelectAllLines() {
    if (!m_edit)
        return;
    int lines = static_cast<int>(m_edit->Send(SCI_GETLINECOUNT));
    if (lines < 1)
        return;
    m_edit->Send(SCI_SETSELECTIONSTART, m_edit->Send(SCI_POSITIONFROMLINE, 0));
    m_edit->Send(SCI_SETSELECTIONEND, m_edit->Send(SCI_GETLINEENDPOSITION, lines - 1));
}

void CScintillaView::ClearText() {
    if (!m_edit)
        return;
    m_edit->Send(SCI_CLEARALL);
    m_edit->Send(SCI_EMPTYUNDOBUFFER);
}

void CScintillaView::PasteWithIndentation() {
    if (!m_edit)
        return;
    std::string text = GetClipboardText();
    if (text.empty())
        return;
    text = ConvertLineEnds(text, m_edit->GetEolText());
    int caret = static_cast<int>(m_edit->Send(SCI_GETCURRENTPOS));
    int indent = m_edit->GetLineIndentation(m_edit->LineFromPosition(caret));
    m_edit->ReplaceSel(IndentFollowingLines(text, indent));
}

void CScintillaView::OnMarginClick(wxStyledTextEvent& event) {
    if (m_edit)
        m_edit->Send(SCI_TOGGLEFOLD, m_edit->LineFromPosition(event.GetPosition()));
}

// --- search helpers ---------------------------------------------------------------------------

void CScintillaView::OnSearchFailed(const std::string&, int) {
    m_firstSearch = true;
    wxBell();
}

namespace {

int SearchFlags(bool matchCase, bool wholeWord, bool regExp) {
    return (matchCase ? SCFIND_MATCHCASE : 0) | (wholeWord ? SCFIND_WHOLEWORD : 0) |
           (regExp ? SCFIND_REGEXP : 0);
}

} // namespace

int CScintillaView::FindAndSelectRange(int flags, int start, int end, const std::string& text) {
    if (!m_edit)
        return -1;
    int foundEnd = 0;
    int found = m_edit->FindText(start, end, wxString::FromUTF8(text.data(), text.size()), flags,
                                 &foundEnd);
    if (found >= 0)
        m_edit->Send(SCI_SETSEL, found, foundEnd);
    return found;
}

bool CScintillaView::SearchFromSelection(const std::string& text, bool forward, bool matchCase,
                                         bool wholeWord, bool regExp) {
    if (!m_edit)
        return false;
    m_firstSearch = false;
    int selStart = static_cast<int>(m_edit->Send(SCI_GETSELECTIONSTART));
    int selEnd = static_cast<int>(m_edit->Send(SCI_GETSELECTIONEND));
    int from = static_cast<int>(m_edit->Send(SCI_GETCURRENTPOS));
    if (selStart != selEnd)
        from = static_cast<int>(
            m_edit->Send(forward ? SCI_POSITIONAFTER : SCI_POSITIONBEFORE, selStart));
    int to = forward ? static_cast<int>(m_edit->Send(SCI_GETLENGTH)) : 0;
    return FindAndSelectRange(SearchFlags(matchCase, wholeWord, regExp), from, to, text) >= 0;
}

bool CScintillaView::SelectionMatches(const std::string& text, bool matchCase, bool wholeWord,
                                      bool regExp) {
    if (!m_edit)
        return false;
    int selStart = static_cast<int>(m_edit->Send(SCI_GETSELECTIONSTART));
    int selEnd = static_cast<int>(m_edit->Send(SCI_GETSELECTIONEND));
    // The text and the selection are both UTF-8 here, so their byte lengths compare directly.
    if (!regExp && static_cast<int>(text.size()) != selEnd - selStart)
        return false;
    m_edit->Send(SCI_SETSEARCHFLAGS, SearchFlags(matchCase, wholeWord, regExp));
    m_edit->Send(SCI_TARGETFROMSELECTION);
    int found = static_cast<int>(
        m_edit->Send(SCI_SEARCHINTARGET, text.size(), reinterpret_cast<wxIntPtr>(text.data())));
    return found == selStart && m_edit->Send(SCI_GETTARGETEND) == selEnd;
}

// --- commands ---------------------------------------------------------------------------------

namespace {

constexpr int kEditCommands[] = {ID_EDIT_CUT,  ID_EDIT_COPY, ID_EDIT_PASTE,     ID_EDIT_CLEAR,
                                 ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_SELECT_ALL};

} // namespace

void CScintillaView::OnFilePrint() {
    if (!m_edit)
        return;
    if (m_persistMarginSettings)
        LoadPrintMargins("PageSetup", &m_rMargin);
    wxString title = GetDocument() ? GetDocument()->GetUserReadableName() : wxString();
    PrintCode(m_edit, m_edit, title.utf8_string(), m_rMargin, m_usingMetric, &m_aPageStart);
}

void CScintillaView::OnFilePageSetup() {
    if (m_persistMarginSettings)
        LoadPrintMargins("PageSetup", &m_rMargin);
    if (!RunPageSetupDialog(GetFrame(), &m_rMargin, m_usingMetric, Dialogs()))
        return;
    if (m_persistMarginSettings)
        SavePrintMargins("PageSetup", m_rMargin);
}

void CScintillaView::BindEditCommands() {
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnFilePrint(); }, WxId(ID_FILE_PRINT));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnFilePageSetup(); }, WxId(ID_FILE_PAGE_SETUP));
    for (int id : kEditCommands) {
        Bind(
            wxEVT_MENU,
            [this, id](wxCommandEvent& event) {
                if (!m_edit || !CommandTargetsEditor()) {
                    event.Skip();
                    return;
                }
                OnEditCommand(id);
            },
            WxId(id));
        if (id == ID_EDIT_SELECT_ALL)
            continue; // no state handler
        Bind(
            wxEVT_UPDATE_UI,
            [this, id](wxUpdateUIEvent& event) {
                if (!m_edit || !CommandTargetsEditor()) {
                    event.Skip();
                    return;
                }
                event.Enable(IsEditCommandEnabled(id));
            },
            WxId(id));
    }
}

bool CScintillaView::CommandTargetsEditor() const {
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus || focus == m_edit)
        return true;
    // Another window of the program that edits text has the focus: the command is its own.
    return !(dynamic_cast<wxStyledTextCtrl*>(focus) || dynamic_cast<wxTextEntry*>(focus));
}

bool CScintillaView::CanPaste() {
    // The menus and toolbar ask at every idle moment; the clipboard's owner answers another
    // program's request only later, so the last answer stands meanwhile.
    return !m_edit->GetReadOnly() && ClipboardHoldsText();
}

void CScintillaView::OnEditCommand(int windowsId) {
    switch (windowsId) {
    case ID_EDIT_CUT:
        if (m_edit->Send(SCI_GETSELECTIONSTART) != m_edit->Send(SCI_GETSELECTIONEND))
            NoteClipboardHoldsText(); // before GTK tells of the new owner
        m_edit->Send(SCI_CUT);
        break;
    case ID_EDIT_COPY:
        if (m_edit->Send(SCI_GETSELECTIONSTART) != m_edit->Send(SCI_GETSELECTIONEND))
            NoteClipboardHoldsText();
        m_edit->Send(SCI_COPY);
        break;
    case ID_EDIT_PASTE:
        PasteWithIndentation();
        break;
    case ID_EDIT_CLEAR:
        m_edit->Send(SCI_CLEAR);
        break;
    case ID_EDIT_UNDO:
        m_edit->Send(SCI_UNDO);
        break;
    case ID_EDIT_REDO:
        m_edit->Send(SCI_REDO);
        break;
    case ID_EDIT_SELECT_ALL:
        m_edit->Send(SCI_SELECTALL);
        break;
    }
}

bool CScintillaView::IsEditCommandEnabled(int windowsId) {
    int selStart = static_cast<int>(m_edit->Send(SCI_GETSELECTIONSTART));
    int selEnd = static_cast<int>(m_edit->Send(SCI_GETSELECTIONEND));
    switch (windowsId) {
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
        return selStart != selEnd;
    case ID_EDIT_PASTE:
        return CanPaste();
    case ID_EDIT_CLEAR: {
        int length = m_edit->GetLength();
        return length != 0 && length != selStart;
    }
    case ID_EDIT_UNDO:
        return m_edit->Send(SCI_CANUNDO) != 0;
    case ID_EDIT_REDO:
        return m_edit->Send(SCI_CANREDO) != 0;
    default:
        return true;
    }
}

// --- notifications ----------------------------------------------------------------------------

void CScintillaView::BindNotifications() {
    std::shared_ptr<CScintillaView*> self = m_self;
    auto route = [this, self](const wxEventTypeTag<wxStyledTextEvent>& type,
                              void (CScintillaView::*handler)(wxStyledTextEvent&)) {
        m_edit->Bind(type, [self, handler](wxStyledTextEvent& event) {
            if (CScintillaView* view = *self)
                (view->*handler)(event);
            else
                event.Skip();
        });
    };
    route(wxEVT_STC_STYLENEEDED, &CScintillaView::OnStyleNeeded);
    route(wxEVT_STC_CHARADDED, &CScintillaView::OnCharAdded);
    route(wxEVT_STC_SAVEPOINTREACHED, &CScintillaView::OnSavePointReached);
    route(wxEVT_STC_SAVEPOINTLEFT, &CScintillaView::OnSavePointLeft);
    route(wxEVT_STC_ROMODIFYATTEMPT, &CScintillaView::OnModifyAttemptReadOnly);
    route(wxEVT_STC_DOUBLECLICK, &CScintillaView::OnDoubleClick);
    route(wxEVT_STC_UPDATEUI, &CScintillaView::OnUpdateUI);
    route(wxEVT_STC_MODIFIED, &CScintillaView::OnModified);
    route(wxEVT_STC_MACRORECORD, &CScintillaView::OnMacroRecord);
    route(wxEVT_STC_MARGINCLICK, &CScintillaView::OnMarginClick);
    route(wxEVT_STC_NEEDSHOWN, &CScintillaView::OnNeedShown);
    route(wxEVT_STC_PAINTED, &CScintillaView::OnPainted);
    route(wxEVT_STC_USERLISTSELECTION, &CScintillaView::OnUserListSelection);
    route(wxEVT_STC_DWELLSTART, &CScintillaView::OnDwellStart);
    route(wxEVT_STC_DWELLEND, &CScintillaView::OnDwellEnd);
    route(wxEVT_STC_ZOOM, &CScintillaView::OnZoom);
    route(wxEVT_STC_HOTSPOT_CLICK, &CScintillaView::OnHotSpotClick);
    route(wxEVT_STC_HOTSPOT_DCLICK, &CScintillaView::OnHotSpotDoubleClick);
    route(wxEVT_STC_CALLTIP_CLICK, &CScintillaView::OnCallTipClick);
    route(wxEVT_STC_AUTOCOMP_SELECTION, &CScintillaView::OnAutoCSelection);
    m_edit->Bind(wxEVT_STC_CHANGE, [self](wxStyledTextEvent& event) {
        if (CScintillaView* view = *self)
            view->OnEditorChange();
        event.Skip();
    });
    m_edit->Bind(wxEVT_SET_FOCUS, [self](wxFocusEvent& event) {
        if (CScintillaView* view = *self)
            view->OnEditorSetFocus();
        event.Skip();
    });
    m_edit->Bind(wxEVT_KILL_FOCUS, [self](wxFocusEvent& event) {
        if (CScintillaView* view = *self)
            view->OnEditorKillFocus();
        event.Skip();
    });
    m_edit->Bind(wxEVT_DESTROY, [self](wxWindowDestroyEvent& event) {
        if (CScintillaView* view = *self; view && event.GetEventObject() == view->m_edit)
            view->m_edit = nullptr;
        event.Skip();
    });
}
