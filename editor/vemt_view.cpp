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
#include "editor/core/lua_formatter.h"
#include "editor/core/symbol_library.h"
#include "editor/core/xml_formatter.h"
#include "editor/hover_tip.h"
#include "editor/jump_dlg.h"
#include "editor/plugin_symbols.h"
#include "editor/vemt_doc.h"
#include "platform/command_ids.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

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
std::string LibraryKeywords() {
    if (g_pSymbolTrie->empty())
        LoadBuiltinSymbols();
    std::vector<Symbol*> functions;
    GetSymbolsOfKind(functions, kSymbolFunction);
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
    m_bIsLua = dynamic_cast<CvemtDoc*>(doc) != nullptr;
    if (!CScintillaView::OnCreate(doc, flags))
        return false;
    m_pEdit->Bind(wxEVT_KEY_DOWN, &CvemtView::OnEditorKeyDown, this);
    m_pEdit->Bind(wxEVT_CHAR, &CvemtView::OnEditorChar, this);
    m_pEdit->IndicatorSetStyle(kAutoCloserIndicator, wxSTC_INDIC_HIDDEN);
    m_pEdit->Bind(wxEVT_CONTEXT_MENU, &CvemtView::OnEditorContextMenu, this);
    CreateCompletion();
    if (m_bIsLua) {
        std::string names = LibraryKeywords();
        if (!names.empty())
            m_pEdit->Send(SCI_SETKEYWORDS, 1, names);
    }
    return true;
}

CScintillaCtrl* CvemtView::CreateEditor(wxWindow* parent) {
    CScintillaCtrl* editor = m_bIsLua ? static_cast<CScintillaCtrl*>(new CLuaEditCtrl)
                                      : static_cast<CScintillaCtrl*>(new CXmlEditCtrl);
    if (!editor->Create(parent, wxRect())) {
        delete editor;
        return nullptr;
    }
    return editor;
}

void CvemtView::OnInitialUpdate() {
    if (m_bIsLua)
        LoadPluginSymbols();
}

void CvemtView::LoadPluginSymbols() {
    if (!Shell() || !GetDocument() || !m_pEdit)
        return;
    std::string project = Shell()->FindProjectForFile(GetDocument()->GetFilename().utf8_string());
    std::string keywords = LoadProjectPluginSymbols(project, &m_pluginSymbols);
    if (!keywords.empty())
        m_pEdit->Send(SCI_SETKEYWORDS, 2, keywords);
}

int CvemtView::FindPluginSymbols(const std::string& prefix, std::vector<Symbol*>& list) const {
    for (trie_data* data : m_pluginSymbols.FindByPrefix(SymbolKey(prefix)))
        if (auto* symbol = dynamic_cast<Symbol*>(data))
            list.push_back(symbol);
    return static_cast<int>(list.size());
}

// --- typing -----------------------------------------------------------------------------------

void CvemtView::OnCharAdded(wxStyledTextEvent& event) {
    if (!m_pEdit)
        return;
    const int caret = static_cast<int>(m_pEdit->Send(SCI_GETCURRENTPOS));
    for (const AutoPair& pair : kAutoPairs)
        if (event.GetKey() == pair.open) {
            m_pEdit->InsertText(caret, std::string(1, pair.close));
            m_pEdit->SetIndicatorCurrent(kAutoCloserIndicator);
            m_pEdit->IndicatorFillRange(caret, 1);
            return;
        }
    if (event.GetKey() == '\n') {
        int line = m_pEdit->LineFromPosition(caret);
        int columns = line > 0 ? m_pEdit->GetLineIndentation(line - 1) : 0;
        if (columns > 0)
            m_pEdit->ReplaceSel(std::string(static_cast<size_t>(columns), ' '));
    }
}

bool CvemtView::IsAutoCloserAt(int position, int closer) {
    return position >= 0 && position < m_pEdit->GetLength() &&
           m_pEdit->GetCharAt(position) == closer &&
           m_pEdit->IndicatorValueAt(kAutoCloserIndicator, position) != 0;
}

void CvemtView::OnEditorChar(wxKeyEvent& event) {
    const int typed = event.GetUnicodeKey();
    const int caret = static_cast<int>(m_pEdit->Send(SCI_GETCURRENTPOS));
    const bool closer = std::any_of(std::begin(kAutoPairs), std::end(kAutoPairs),
                                    [typed](const AutoPair& pair) { return pair.close == typed; });
    if (!closer || event.ControlDown() || event.AltDown() || HasSelection() ||
        !IsAutoCloserAt(caret, typed)) {
        event.Skip();
        return;
    }
    // Typed over: from now on the closer is the author's own. The word at the caret ended, as
    // if the closer had been typed: the completion list follows.
    m_pEdit->SetIndicatorCurrent(kAutoCloserIndicator);
    m_pEdit->IndicatorClearRange(caret, 1);
    m_bCompletionPending = 1;
    m_pEdit->GotoPos(caret + 1);
}

bool CvemtView::RemoveAutoPair() {
    const int caret = static_cast<int>(m_pEdit->Send(SCI_GETCURRENTPOS));
    if (caret < 1 || HasSelection())
        return false;
    const int before = m_pEdit->GetCharAt(caret - 1);
    for (const AutoPair& pair : kAutoPairs)
        if (before == pair.open && IsAutoCloserAt(caret, pair.close)) {
            m_pEdit->DeleteRange(caret - 1, 2);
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
    return m_pEdit && m_pEdit->Send(SCI_GETSELECTIONSTART) < m_pEdit->Send(SCI_GETSELECTIONEND);
}

bool CvemtView::IsCommandEnabled(int windowsId) {
    if (windowsId == ID_COMMENT_LINES || windowsId == ID_UNCOMMENT_LINES)
        return HasSelection();
    return true;
}

void CvemtView::OnGotoLine() {
    if (!m_pEdit)
        return;
    CJumpDlg dialog(m_pEdit);
    dialog.m_nLine = -1;
    if (Dialogs().ShowModal(dialog) != wxID_OK)
        return;
    if (dialog.m_nLine >= 1)
        m_pEdit->Send(SCI_GOTOLINE, dialog.m_nLine - 1);
}

void CvemtView::OnFindReplace() {
    // The shell opens the dialog with this document's file and selection.
    IShell* shell = Shell();
    if (!shell)
        return;
    std::string path = GetDocument() ? GetDocument()->GetFilename().utf8_string() : std::string();
    shell->ShowFindDialog(path, m_pEdit ? m_pEdit->GetSelText() : std::string());
}

void CvemtView::OnComment() {
    if (!HasSelection())
        return;
    std::string selected = m_pEdit->GetSelText();
    // The comment stays selected, so that Ctrl+L takes it off again, byte for byte.
    m_pEdit->ReplaceSelKeepingBytes(m_bIsLua ? CommentLuaText(selected) : WrapXmlComment(selected));
}

void CvemtView::OnUncomment() {
    if (!HasSelection())
        return;
    std::string selected = m_pEdit->GetSelText();
    if (!m_bIsLua) {
        m_pEdit->ReplaceSelKeepingBytes(UnwrapXmlComment(selected));
        return;
    }
    std::string result;
    if (UncommentLuaText(selected, &result))
        m_pEdit->ReplaceSelKeepingBytes(result);
}

void CvemtView::OnFormatText() {
    if (!m_pEdit)
        return;
    std::string text = m_pEdit->GetAllText();
    if (text.empty())
        return;
    std::string result;
    if (m_bIsLua) {
        LuaFormatter formatter;
        result = FormatLuaSource(formatter, text);
    } else {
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
    m_pEdit->Send(SCI_SELECTALL);
    m_pEdit->ReplaceSel(result);
}

void CvemtView::InsertSnippet(const std::string& text) {
    if (m_bIsLua || !m_pEdit)
        return;
    int caret = static_cast<int>(m_pEdit->Send(SCI_GETCURRENTPOS));
    int columns = m_pEdit->GetLineIndentation(m_pEdit->LineFromPosition(caret));
    const int before = m_pEdit->GetLength();
    m_pEdit->InsertText(caret, IndentFollowingLines(text, columns));
    // The caret after the element (its line ends as the document writes them), so that the
    // next one follows it.
    m_pEdit->GotoPos(caret + m_pEdit->GetLength() - before);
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
    if (!m_pEdit)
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
    point = point == wxDefaultPosition ? wxDefaultPosition : m_pEdit->ScreenToClient(point);
    int chosen = m_pEdit->GetPopupMenuSelectionFromUser(*menu, point);
    if (chosen == wxID_NONE)
        return;
    wxCommandEvent command(wxEVT_MENU, chosen);
    command.SetEventObject(m_pEdit);
    ProcessEvent(command);
}

// --- completion popup and hover tip -----------------------------------------------------------

void CvemtView::CreateCompletion() {
    m_hoverTip = std::make_unique<CHoverTip>(m_pEdit);
    m_pEdit->Bind(wxEVT_MOTION, &CvemtView::OnEditorMouse, this);
    m_pEdit->Bind(wxEVT_LEFT_DOWN, &CvemtView::OnEditorMouse, this);
    m_pEdit->Bind(wxEVT_LEFT_UP, &CvemtView::OnEditorMouse, this);
    m_pEdit->Bind(wxEVT_LEAVE_WINDOW, &CvemtView::OnEditorMouse, this);
    auto* popup = new CListBoxEx(Shell());
    popup->SetEditor(m_pEdit);
    if (!popup->Create(m_pEdit)) {
        delete popup;
        return;
    }
    m_completion = popup;
}

void CvemtView::OnEditorMouse(wxMouseEvent& event) {
    if (m_hoverTip)
        m_hoverTip->RelayEvent(event);
    if (event.GetEventType() == wxEVT_MOTION)
        TrackHover(event.GetX(), event.GetY());
    event.Skip();
}

bool CvemtView::GetWordAtPos(int position, std::string* word, int* start) {
    if (!m_pEdit)
        return false;
    const int line = m_pEdit->LineFromPosition(position);
    const int lineStart = static_cast<int>(m_pEdit->Send(SCI_POSITIONFROMLINE, line));
    int offset = 0;
    if (!FindWordInLine(m_pEdit->GetLine(line), position - lineStart, word, &offset))
        return false;
    *start = lineStart + offset;
    return true;
}

void CvemtView::OnModified(wxStyledTextEvent& event) {
    if (!m_completion || m_completion->IsInserting())
        return;
    if (event.GetModificationType() & (SC_MOD_INSERTTEXT | SC_MOD_BEFOREDELETE))
        m_bCompletionPending = 1;
}

void CvemtView::OnUpdateUI(wxStyledTextEvent&) {
    if (!m_bCompletionPending)
        return;
    m_bCompletionPending = 0;
    RefreshCompletion();
}

void CvemtView::RefreshCompletion() {
    if (!m_pEdit || !m_completion)
        return;
    CListBoxEx& popup = *m_completion;
    std::string word;
    int start = 0;
    if (!GetWordAtPos(static_cast<int>(m_pEdit->Send(SCI_GETCURRENTPOS)), &word, &start)) {
        if (popup.IsShown())
            popup.Hide();
        return;
    }
    const int x = static_cast<int>(m_pEdit->Send(SCI_POINTXFROMPOSITION, 0, start));
    const int y = static_cast<int>(m_pEdit->Send(SCI_POINTYFROMPOSITION, 0, start) +
                                   m_pEdit->Send(SCI_TEXTHEIGHT, 0));
    const wxPoint anchor = m_pEdit->ClientToScreen(wxPoint(x, y));
    if (g_pSymbolTrie->empty())
        LoadBuiltinSymbols();
    std::vector<Symbol*> results =
        FindCompletionSymbols(m_bIsLua, word, m_bIsLua ? &m_pluginSymbols : nullptr);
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
    if (!m_bIsLua || !m_pEdit)
        return;
    const int position = static_cast<int>(m_pEdit->Send(SCI_POSITIONFROMPOINT, x, y));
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
    if (!m_hoverTip || !GetWordAtPos(m_hover.position, &word, &start))
        return;
    if (const Symbol* symbol = FindHoverSymbol(word, &m_pluginSymbols))
        m_hoverTip->UpdateTipText(symbol->tip);
}
