#include "editor/vemt_view.h"

#include <algorithm>
#include <iterator>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/stc/stc.h>

#include "base/output_log.h"
#include "editor/code_edit_ctrls.h"
#include "editor/completion_messages.h"
#include "editor/completion_popup.h"
#include "editor/core/code_text.h"
#include "editor/core/completion_list.h"
#include "editor/core/completion_word.h"
#include "editor/hover_tip.h"
#include "editor/jump_dlg.h"
#include "editor/plugin_symbols.h"
#include "editor/vemt_doc.h"
#include "luamodel/lua_formatter.h"
#include "luamodel/symbol_library.h"
#include "luamodel/xml_formatter.h"
#include "platform/command_ids.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "project/core/ui_convert.h"
#include "project/core/xml_limits.h"

wxIMPLEMENT_DYNAMIC_CLASS(CvemtView, wxView);

namespace {

wxString T(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

// The view's own commands, in the order of its context menu.
constexpr int kViewCommands[] = {ID_GOTO_LINE, ID_FIND, ID_COMMENT_LINES, ID_UNCOMMENT_LINES,
                                 ID_FORMAT_TEXT};

// The brackets typing closes. A closer put in this way carries a hidden indicator, which moves
// with the text: typing the same closer right before it steps over it, and Backspace between
// the pair takes both.
struct AutoPair {
    char open;
    char close;
};
constexpr AutoPair kAutoPairs[] = {{'{', '}'}, {'(', ')'}};
constexpr int kAutoCloserIndicator = wxSTC_INDIC_CONTAINER;

// The library's names joined with single spaces: keyword set 1 of a Lua editor.
std::string LibraryKeywords(const SymbolLibrary& library) {
    std::vector<Symbol*> functions;
    library.GetSymbolsOfKind(functions, kSymbolFunction);
    std::string names;
    for (const Symbol* symbol : functions) {
        if (!names.empty())
            names += ' ';
        names += symbol->name;
    }
    return names;
}

} // namespace

CvemtView::CvemtView() {
    BindCommands();
    m_hoverTimer.SetOwner(this, kHoverTimerId);
    Bind(wxEVT_TIMER, &CvemtView::OnHoverTimer, this, kHoverTimerId);
}

CvemtView::~CvemtView() {
    m_hoverTimer.Stop();
    // The popup's records point into the plug-in symbols: it goes before them.
    if (m_completion)
        m_completion->Destroy();
    m_hoverTip.reset();
    m_pluginSymbols.Clear();
}

bool CvemtView::OnCreate(wxDocument* doc, long flags) {
    m_isLua = dynamic_cast<CvemtDoc*>(doc) != nullptr;
    if (!CScintillaView::OnCreate(doc, flags))
        return false;
    m_edit->Bind(wxEVT_KEY_DOWN, &CvemtView::OnEditorKeyDown, this);
    m_edit->Bind(wxEVT_CHAR, &CvemtView::OnEditorChar, this);
    m_edit->IndicatorSetStyle(kAutoCloserIndicator, wxSTC_INDIC_HIDDEN);
    m_edit->Bind(wxEVT_CONTEXT_MENU, &CvemtView::OnEditorContextMenu, this);
    BindEditorMouse();
    if (m_isLua && Shell()) {
        std::string names = LibraryKeywords(Shell()->Symbols());
        if (!names.empty())
            m_edit->Send(SCI_SETKEYWORDS, 1, names);
    }
    return true;
}

CScintillaCtrl* CvemtView::CreateEditor(wxWindow* parent) {
    CScintillaCtrl* editor = m_isLua ? static_cast<CScintillaCtrl*>(new CLuaEditCtrl)
                                     : static_cast<CScintillaCtrl*>(new CXmlEditCtrl);
    if (!editor->Create(parent, wxRect())) {
        delete editor;
        return nullptr;
    }
    return editor;
}

void CvemtView::OnInitialUpdate() {
    if (m_isLua)
        LoadPluginSymbols();
}

void CvemtView::LoadPluginSymbols() {
    if (!Shell() || !GetDocument() || !m_edit)
        return;
    std::string project = Shell()->FindProjectForFile(GetDocument()->GetFilename().utf8_string());
    std::string keywords = LoadProjectPluginSymbols(project, &m_pluginSymbols);
    if (!keywords.empty())
        m_edit->Send(SCI_SETKEYWORDS, 2, keywords);
}

int CvemtView::FindPluginSymbols(const std::string& prefix, std::vector<Symbol*>& list) const {
    for (trie_data* data : m_pluginSymbols.FindByPrefix(SymbolKey(prefix)))
        if (auto* symbol = dynamic_cast<Symbol*>(data))
            list.push_back(symbol);
    return static_cast<int>(list.size());
}

// --- typing -----------------------------------------------------------------------------------

void CvemtView::OnCharAdded(wxStyledTextEvent& event) {
    if (!m_edit)
        return;
    const int caret = static_cast<int>(m_edit->Send(SCI_GETCURRENTPOS));
    for (const AutoPair& pair : kAutoPairs)
        if (event.GetKey() == pair.open) {
            m_edit->InsertText(caret, std::string(1, pair.close));
            m_edit->SetIndicatorCurrent(kAutoCloserIndicator);
            m_edit->IndicatorFillRange(caret, 1);
            return;
        }
    if (event.GetKey() == '\n') {
        int line = m_edit->LineFromPosition(caret);
        int columns = line > 0 ? m_edit->GetLineIndentation(line - 1) : 0;
        if (columns > 0)
            m_edit->ReplaceSel(std::string(static_cast<size_t>(columns), ' '));
    }
}

bool CvemtView::IsAutoCloserAt(int position, int closer) {
    return position >= 0 && position < m_edit->GetLength() &&
           m_edit->GetCharAt(position) == closer &&
           m_edit->IndicatorValueAt(kAutoCloserIndicator, position) != 0;
}

void CvemtView::OnEditorChar(wxKeyEvent& event) {
    const int typed = event.GetUnicodeKey();
    const int caret = static_cast<int>(m_edit->Send(SCI_GETCURRENTPOS));
    const bool closer = std::any_of(std::begin(kAutoPairs), std::end(kAutoPairs),
                                    [typed](const AutoPair& pair) { return pair.close == typed; });
    if (!closer || event.ControlDown() || event.AltDown() || HasSelection() ||
        !IsAutoCloserAt(caret, typed)) {
        event.Skip();
        return;
    }
    // Typed over: from now on the closer is the author's own. The word at the caret ended, as
    // if the closer had been typed: the completion list follows.
    m_edit->SetIndicatorCurrent(kAutoCloserIndicator);
    m_edit->IndicatorClearRange(caret, 1);
    m_completionPending = 1;
    m_edit->GotoPos(caret + 1);
}

bool CvemtView::RemoveAutoPair() {
    const int caret = static_cast<int>(m_edit->Send(SCI_GETCURRENTPOS));
    if (caret < 1 || HasSelection())
        return false;
    const int before = m_edit->GetCharAt(caret - 1);
    for (const AutoPair& pair : kAutoPairs)
        if (before == pair.open && IsAutoCloserAt(caret, pair.close)) {
            m_edit->DeleteRange(caret - 1, 2);
            return true;
        }
    return false;
}

void CvemtView::OnEditorKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_BACK && !event.HasAnyModifiers() && RemoveAutoPair())
        return;
    if (!event.ControlDown()) {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode()) {
    case 'A':
        SelectAllLines();
        break;
    case 'F':
    case 'H':
        OnFindReplace();
        break;
    case 'G':
        OnGotoLine();
        break;
    case 'K':
        OnComment();
        break;
    case 'L':
        OnUncomment();
        break;
    case 'T':
        OnFormatText();
        break;
    default:
        event.Skip();
        break;
    }
}

// --- commands ---------------------------------------------------------------------------------

void CvemtView::BindCommands() {
    auto bind = [this](int id, void (CvemtView::*handler)()) {
        Bind(
            wxEVT_MENU, [this, handler](wxCommandEvent&) { (this->*handler)(); }, WxId(id));
        Bind(
            wxEVT_UPDATE_UI,
            [this, id](wxUpdateUIEvent& event) { event.Enable(IsCommandEnabled(id)); }, WxId(id));
    };
    bind(ID_GOTO_LINE, &CvemtView::OnGotoLine);
    bind(ID_FIND, &CvemtView::OnFindReplace);
    bind(ID_COMMENT_LINES, &CvemtView::OnComment);
    bind(ID_UNCOMMENT_LINES, &CvemtView::OnUncomment);
    bind(ID_FORMAT_TEXT, &CvemtView::OnFormatText);
}

bool CvemtView::HasSelection() {
    return m_edit && m_edit->Send(SCI_GETSELECTIONSTART) < m_edit->Send(SCI_GETSELECTIONEND);
}

bool CvemtView::IsCommandEnabled(int windowsId) {
    if (windowsId == ID_COMMENT_LINES || windowsId == ID_UNCOMMENT_LINES)
        return HasSelection();
    return true;
}

void CvemtView::OnGotoLine() {
    if (!m_edit)
        return;
    CJumpDlg dialog(m_edit);
    dialog.m_line = -1;
    if (Dialogs().ShowModal(dialog) != wxID_OK)
        return;
    if (dialog.m_line >= 1)
        m_edit->Send(SCI_GOTOLINE, dialog.m_line - 1);
}

void CvemtView::OnFindReplace() {
    // The shell opens the dialog with this document's file and selection.
    IShell* shell = Shell();
    if (!shell)
        return;
    std::string path = GetDocument() ? GetDocument()->GetFilename().utf8_string() : std::string();
    shell->ShowFindDialog(path, m_edit ? m_edit->GetSelText() : std::string());
}

void CvemtView::OnComment() {
    if (!HasSelection())
        return;
    std::string selected = m_edit->GetSelText();
    // The comment stays selected, so that Ctrl+L takes it off again, byte for byte.
    m_edit->ReplaceSelKeepingBytes(m_isLua ? CommentLuaText(selected) : WrapXmlComment(selected));
}

void CvemtView::OnUncomment() {
    if (!HasSelection())
        return;
    std::string selected = m_edit->GetSelText();
    if (!m_isLua) {
        m_edit->ReplaceSelKeepingBytes(UnwrapXmlComment(selected));
        return;
    }
    std::string result;
    if (UncommentLuaText(selected, &result))
        m_edit->ReplaceSelKeepingBytes(result);
}

std::string CvemtView::LayoutName() const {
    wxDocument* doc = GetDocument();
    if (!doc)
        return std::string();
    return (doc->GetFilename().empty() ? doc->GetUserReadableName() : doc->GetFilename())
        .utf8_string();
}

void CvemtView::OnFormatText() {
    if (!m_edit)
        return;
    std::string text = m_edit->GetAllText();
    if (text.empty())
        return;
    std::string result;
    if (m_isLua) {
        LuaFormatter formatter;
        result = FormatLuaSource(formatter, text);
    } else {
        // The parser's time grows with the square of one element's attributes: the limits of
        // the layout files are checked first, in one pass.
        const std::string breach = XmlLimitBreach(text, kLayoutTextLimits);
        if (!breach.empty()) {
            if (IShell* shell = Shell())
                shell->AppendOutput(UiLayoutProblem(LayoutName(), breach), kOutputColour);
            return;
        }
        if (!IsWellFormedXml(text)) {
            if (IShell* shell = Shell())
                shell->AppendOutput("XML解析失败,请检查界面代码", kOutputColour);
            return;
        }
        XmlFormatter formatter;
        result = FormatXmlSource(formatter, text);
    }
    if (result.empty())
        return;
    m_edit->Send(SCI_SELECTALL);
    m_edit->ReplaceSel(result);
}

void CvemtView::InsertSnippet(const std::string& text) {
    if (m_isLua || !m_edit)
        return;
    int caret = static_cast<int>(m_edit->Send(SCI_GETCURRENTPOS));
    int columns = m_edit->GetLineIndentation(m_edit->LineFromPosition(caret));
    const int before = m_edit->GetLength();
    m_edit->InsertText(caret, IndentFollowingLines(text, columns));
    // The caret after the element (its line ends as the document writes them), so that the
    // next one follows it.
    m_edit->GotoPos(caret + m_edit->GetLength() - before);
}

// --- context menu -----------------------------------------------------------------------------

std::unique_ptr<wxMenu> CvemtView::CreateContextMenu() const {
    auto menu = std::make_unique<wxMenu>();
    // Each key shows once, in the menu's key column: a stock command (cut, copy, paste) would
    // show its stock key there beside a key written into the label. The keys of a menu that is
    // not in the menu bar act only while it is open.
    auto add = [&menu](int command) {
        menu->Append(WxId(command), T(CommandMenuText(command).c_str()));
    };
    add(ID_EDIT_CUT);
    menu->AppendSeparator();
    add(ID_EDIT_COPY);
    menu->AppendSeparator();
    add(ID_EDIT_PASTE);
    for (int command : kViewCommands) {
        menu->AppendSeparator();
        add(command);
    }
    return menu;
}

void CvemtView::OnEditorContextMenu(wxContextMenuEvent& event) {
    if (!m_edit)
        return;
    std::unique_ptr<wxMenu> menu = CreateContextMenu();
    // The menu's items take their state from the view, as a frame does for its menus.
    menu->SetInvokingWindow(nullptr);
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        wxUpdateUIEvent update(item->GetId());
        update.SetEventObject(menu.get());
        if (ProcessEvent(update) && update.GetSetEnabled())
            item->Enable(update.GetEnabled());
        else
            item->Enable(false);
    }
    wxPoint point = event.GetPosition();
    point = point == wxDefaultPosition ? wxDefaultPosition : m_edit->ScreenToClient(point);
    int chosen = m_edit->GetPopupMenuSelectionFromUser(*menu, point);
    if (chosen == wxID_NONE)
        return;
    wxCommandEvent command(wxEVT_MENU, chosen);
    command.SetEventObject(m_edit);
    ProcessEvent(command);
}

// --- completion popup and hover tip -----------------------------------------------------------

void CvemtView::BindEditorMouse() {
    m_edit->Bind(wxEVT_MOTION, &CvemtView::OnEditorMouse, this);
    m_edit->Bind(wxEVT_LEFT_DOWN, &CvemtView::OnEditorMouse, this);
    m_edit->Bind(wxEVT_LEFT_UP, &CvemtView::OnEditorMouse, this);
    m_edit->Bind(wxEVT_LEAVE_WINDOW, &CvemtView::OnEditorMouse, this);
}

CListBoxEx* CvemtView::GetCompletionPopup() {
    if (m_completion || !m_edit || m_completionFailed)
        return m_completion.get();
    auto* popup = new CListBoxEx(Shell());
    popup->SetEditor(m_edit);
    if (!popup->Create(m_edit)) {
        delete popup;
        m_completionFailed = true;
        return nullptr;
    }
    m_completion = popup;
    return popup;
}

CHoverTip* CvemtView::GetHoverTip() {
    if (!m_hoverTip && m_edit)
        m_hoverTip = std::make_unique<CHoverTip>(m_edit);
    return m_hoverTip.get();
}

void CvemtView::OnEditorMouse(wxMouseEvent& event) {
    if (CHoverTip* tip = GetHoverTip())
        tip->RelayEvent(event);
    if (event.GetEventType() == wxEVT_MOTION)
        TrackHover(event.GetX(), event.GetY());
    event.Skip();
}

bool CvemtView::GetWordAtPos(int position, std::string* word, int* start) {
    if (!m_edit)
        return false;
    const int line = m_edit->LineFromPosition(position);
    const int lineStart = static_cast<int>(m_edit->Send(SCI_POSITIONFROMLINE, line));
    int offset = 0;
    if (!FindWordInLine(m_edit->GetLine(line), position - lineStart, word, &offset))
        return false;
    *start = lineStart + offset;
    return true;
}

void CvemtView::OnModified(wxStyledTextEvent& event) {
    if (m_completionFailed || (m_completion && m_completion->IsInserting()))
        return;
    if (event.GetModificationType() & (SC_MOD_INSERTTEXT | SC_MOD_BEFOREDELETE))
        m_completionPending = 1;
}

void CvemtView::OnUpdateUI(wxStyledTextEvent&) {
    if (!m_completionPending)
        return;
    m_completionPending = 0;
    RefreshCompletion();
}

void CvemtView::RefreshCompletion() {
    // A view no shell made has no symbol library to complete from.
    if (!m_edit || !Shell() || !GetCompletionPopup())
        return;
    CListBoxEx& popup = *m_completion;
    std::string word;
    int start = 0;
    if (!GetWordAtPos(static_cast<int>(m_edit->Send(SCI_GETCURRENTPOS)), &word, &start)) {
        if (popup.IsShown())
            popup.Hide();
        return;
    }
    const int x = static_cast<int>(m_edit->Send(SCI_POINTXFROMPOSITION, 0, start));
    const int y = static_cast<int>(m_edit->Send(SCI_POINTYFROMPOSITION, 0, start) +
                                   m_edit->Send(SCI_TEXTHEIGHT, 0));
    const wxPoint anchor = m_edit->ClientToScreen(wxPoint(x, y));
    std::vector<Symbol*> results = FindCompletionSymbols(Shell()->Symbols(), m_isLua, word,
                                                         m_isLua ? &m_pluginSymbols : nullptr);
    CListBoxCtrl* list = popup.GetList();
    list->ResetContent();
    if (results.empty()) {
        popup.Hide();
        return;
    }
    for (Symbol* symbol : OrderForPopup(results)) {
        const int index = list->AddString(symbol->name);
        if (index >= 0)
            list->SetItemRecord(index,
                                std::make_unique<CompletionRecord>(CompletionRecord{symbol, 3}));
    }
    popup.ShowAt(anchor, start, start + static_cast<int>(word.size()));
}

void CvemtView::TrackHover(int x, int y) {
    if (!m_isLua || !m_edit)
        return;
    const int position = static_cast<int>(m_edit->Send(SCI_POSITIONFROMPOINT, x, y));
    if (position < 0)
        return;
    if (HoverMoved(m_hover, x, y, position) && m_hoverTip)
        m_hoverTip->UpdateTipText("");
    m_hoverTimer.Stop();
    m_hoverTimer.StartOnce(kHoverDelayMs);
}

void CvemtView::OnHoverTimer(wxTimerEvent&) {
    HoverTick(m_hover);
    m_hoverTimer.Stop();
    std::string word;
    int start = 0;
    if (!m_hoverTip || !Shell() || !GetWordAtPos(m_hover.position, &word, &start))
        return;
    if (const Symbol* symbol = FindHoverSymbol(Shell()->Symbols(), word, &m_pluginSymbols))
        m_hoverTip->UpdateTipText(symbol->tip);
}
