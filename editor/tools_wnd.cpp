#include "editor/tools_wnd.h"

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/docview.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "base/app_paths.h"
#include "base/file_util.h"
#include "base/output_log.h"
#include "editor/find_in_view.h"
#include "editor/find_scope.h"
#include "editor/scintilla_view.h"
#include "editor/vemt_view.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/ui_helpers.h"
#include "platform/window_message.h"

namespace {

wxString T(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

std::string TextOf(const wxComboBox* combo) {
    return combo->GetValue().utf8_string();
}

// Dialog-unit rectangles of the dialog's controls.
struct DialogRect {
    int x, y, width, height;
};

constexpr DialogRect kDialogSize = {0, 0, 219, 176};

} // namespace

CToolsWnd::CToolsWnd(wxWindow* parent, IShell& shell)
    : wxDialog(parent, wxID_ANY, T(" 查找和替换"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_shell(shell) {
    SetDialogIcons(this);
    CreateControls();
    BindEvents();
    m_target = MessageTarget::Create(this);
}

CToolsWnd::~CToolsWnd() {
    m_target->SetClosing();
    m_stopFind = true;
    if (m_findWorker.joinable())
        m_findWorker.join();
    // Torn down with the main window: the lists are kept all the same.
    if (!m_historySaved)
        SaveHistories();
}

void CToolsWnd::CreateControls() {
    auto rect = [this](const DialogRect& l, bool fixedHeight) {
        wxPoint pos = ConvertDialogToPixels(wxPoint(l.x, l.y));
        wxSize size = ConvertDialogToPixels(wxSize(l.width, l.height));
        return std::make_pair(pos, fixedHeight ? size : wxSize(size.x, -1));
    };
    auto box = [&](const DialogRect& l) {
        auto r = rect(l, true);
        new wxStaticBox(this, wxID_ANY, wxEmptyString, r.first, r.second);
    };
    auto label = [&](const char* text, const DialogRect& l) {
        auto r = rect(l, false);
        new wxStaticText(this, wxID_ANY, T(text), r.first, r.second);
    };
    auto combo = [&](int id, const DialogRect& l, long style) {
        auto r = rect(l, false);
        return new wxComboBox(this, id, wxEmptyString, r.first, r.second, 0, nullptr, style);
    };
    auto button = [&](int id, const char* text, const DialogRect& l) {
        auto r = rect(l, false);
        return new wxButton(this, id, T(text), r.first, r.second);
    };
    auto check = [&](int id, const char* text, const DialogRect& l) {
        auto r = rect(l, false);
        return new wxCheckBox(this, id, T(text), r.first, r.second);
    };

    box({7, 7, 205, 162});
    label("查找内容:", {17, 14, 81, 8});
    m_cbFind = combo(IDC_FIND_TEXT, {18, 27, 182, 71}, wxCB_DROPDOWN);
    label("替换内容:", {16, 48, 81, 8});
    m_cbReplace = combo(IDC_REPLACE_TEXT, {18, 62, 182, 59}, wxCB_DROPDOWN);
    label("查找范围:", {16, 84, 39, 8});
    // The scope is a choice of three; typing another would match none of them.
    m_cbScope = combo(IDC_FIND_SCOPE, {17, 97, 135, 59}, wxCB_READONLY);
    m_btnFindAll = button(IDC_FIND_ALL, " 查找所有", {157, 96, 50, 14});
    box({12, 120, 77, 46});
    m_chkWholeWord = check(IDC_WHOLE_WORD, "全字匹配", {19, 131, 48, 10});
    m_chkMatchCase = check(IDC_MATCH_CASE, "区分大小写", {19, 150, 56, 10});
    m_btnFindPrev = button(IDC_FIND_PREV, "查找上一个", {102, 126, 50, 14});
    m_btnFindNext = button(IDC_FIND_NEXT, "查找下一个", {102, 151, 50, 14});
    m_btnReplace = button(IDC_REPLACE, "替换", {157, 126, 50, 14});
    m_btnReplaceAll = button(IDC_REPLACE_ALL, "替换所有", {157, 151, 50, 14});

    int index = 0;
    for (const char* scope : {"当前文档", "所有打开文档", "当前项目"})
        m_cbScope->Insert(T(scope), index++);
    m_cbScope->SetSelection(kFindScopeDocument);

    // Controls taller than the design's rows push the frame out rather than being cut off.
    wxSize client = ConvertDialogToPixels(wxSize(kDialogSize.width, kDialogSize.height));
    for (wxWindow* child : GetChildren()) {
        wxRect r = child->GetRect();
        client.x = std::max(client.x, r.GetRight() + 1);
        client.y = std::max(client.y, r.GetBottom() + 1);
    }
    SetClientSize(client);
}

void CToolsWnd::BindEvents() {
    const std::pair<int, int> kinds[] = {{IDC_FIND_PREV, kFindPrevious},
                                         {IDC_FIND_NEXT, kFindNext},
                                         {IDC_REPLACE, kReplace},
                                         {IDC_REPLACE_ALL, kReplaceAll}};
    for (auto [id, kind] : kinds) {
        int needsReplacement = kind >= kReplace ? 1 : 0;
        Bind(
            wxEVT_BUTTON,
            [this, kind = kind, needsReplacement](wxCommandEvent&) {
                FindInDocument(kind, needsReplacement);
            },
            id);
    }
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindAll(); }, IDC_FIND_ALL);
    Bind(wxEVT_CHAR_HOOK, &CToolsWnd::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CToolsWnd::OnCloseWindow, this);
    Bind(wxEVT_ACTIVATE, &CToolsWnd::OnActivate, this);
}

wxButton* CToolsWnd::GetButton(int id) const {
    for (wxButton* button :
         {m_btnFindPrev, m_btnFindNext, m_btnReplace, m_btnReplaceAll, m_btnFindAll})
        if (button && button->GetId() == id)
            return button;
    return nullptr;
}

// --- histories ----------------------------------------------------------------------------

void CToolsWnd::FillList(wxComboBox* combo, const std::vector<std::string>& entries) {
    for (size_t i = 0; i < entries.size(); ++i)
        combo->Insert(wxString::FromUTF8(entries[i]), static_cast<unsigned>(i));
}

void CToolsWnd::FindComboItem(wxComboBox* combo, const std::string& text) {
    // An empty text is no entry worth keeping.
    if (text.empty())
        return;
    int index = combo->FindString(wxString::FromUTF8(text), true);
    if (index != wxNOT_FOUND)
        combo->SetSelection(index);
    else
        combo->Insert(wxString::FromUTF8(text), 0);
}

FindHistories CToolsWnd::GetHistories() const {
    FindHistories histories;
    for (const wxString& item : m_cbFind->GetStrings())
        histories.find.push_back(item.utf8_string());
    for (const wxString& item : m_cbReplace->GetStrings())
        histories.replace.push_back(item.utf8_string());
    return histories;
}

bool CToolsWnd::SaveHistories() const {
    return SaveFindHistories(GetCfgFile(), GetHistories());
}

void CToolsWnd::InitFromView(const std::string& documentPath, const std::string& selection) {
    // Texts used since the last load go to the file before the lists are read again.
    if (m_historyLoaded)
        SaveHistories();
    m_cbFind->Clear();
    m_cbReplace->Clear();
    FindHistories histories;
    LoadFindHistories(GetCfgFile(), &histories);
    FillList(m_cbFind, histories.find);
    FillList(m_cbReplace, histories.replace);
    m_historyLoaded = true;

    if (ProjectFileFor(documentPath).empty()) {
        CentreOnParent();
        return;
    }
    if (!selection.empty())
        m_cbFind->SetValue(wxString::FromUTF8(selection));
    else if (m_cbFind->GetCount() > 0)
        m_cbFind->SetSelection(0);
    FocusFindNext();
    CentreOnParent();
}

void CToolsWnd::FocusFindNext() {
    m_btnFindNext->SetFocus();
    // A window that is not active yet gives the focus to its first control once it is.
    m_focusFindNext = !IsActive();
}

void CToolsWnd::OnActivate(wxActivateEvent& event) {
    event.Skip();
    if (event.GetActive() && m_focusFindNext) {
        m_focusFindNext = false;
        CallAfter([this] { m_btnFindNext->SetFocus(); });
    }
}

// --- find and replace in the active view ------------------------------------------------------

void CToolsWnd::FindInDocument(int kind, int needsReplacement) {
    auto* view = dynamic_cast<CScintillaView*>(m_shell.ActiveView());
    if (!view || !view->GetCtrl())
        return;
    std::string find = TextOf(m_cbFind);
    std::string replacement = TextOf(m_cbReplace);

    if (!needsReplacement && !find.empty()) {
        FindComboItem(m_cbFind, find);
    } else {
        if (needsReplacement && (find.empty() || replacement.empty())) {
            m_shell.Dialogs().MessageBox("查找或要替换的字符串不能为空", wxOK, this);
            return;
        }
        FindComboItem(m_cbReplace, replacement);
    }
    if (find.empty())
        return;

    CScintillaCtrl* edit = view->GetCtrl();
    int flags = FindDialogFlags(m_chkMatchCase->GetValue(), m_chkWholeWord->GetValue());
    switch (kind) {
    case kFindPrevious:
        FindPreviousInEditor(edit, find, flags);
        break;
    case kFindNext:
        FindNextInEditor(edit, find, flags);
        break;
    case kReplace:
        ReplaceNextInEditor(edit, find, replacement, flags);
        break;
    case kReplaceAll:
        ReplaceAllInEditor(edit, find, replacement, flags);
        break;
    default:
        break;
    }
}

// --- find all -----------------------------------------------------------------------------

void CToolsWnd::OnFindAll() {
    std::string text = TextOf(m_cbFind);
    if (text.empty()) {
        m_shell.Dialogs().MessageBox("要查找的字符串不能为空", wxOK | wxICON_INFORMATION, this);
        return;
    }
    FindComboItem(m_cbFind, text);
    FindRequest model;
    model.text = text;
    model.matchCase = m_chkMatchCase->GetValue() ? 1 : 0;
    model.wholeWord = m_chkWholeWord->GetValue() ? 1 : 0;

    wxView* view = m_shell.ActiveView();
    wxDocument* doc = view ? view->GetDocument() : nullptr;
    if (!doc)
        return;
    std::string projectFile = ProjectFileFor(doc->GetFilename().utf8_string());
    int scope = m_cbScope->GetSelection();
    // A file of no open project has no project's files to search: it is searched alone.
    const bool outside = projectFile.empty();
    const bool narrowed = outside && scope == kFindScopeProject;
    if (narrowed)
        scope = kFindScopeDocument;
    if (!outside)
        model.projectFolder = GetFolderOfPath(projectFile);

    std::vector<FindRequest> requests;
    if (!BuildFindRequests(scope, doc, projectFile, model, &requests))
        return;
    if (outside)
        for (FindRequest& request : requests)
            PlaceOutsideProject(&request);
    ClearOutputLog();
    if (narrowed)
        PrintToOutput(1, "%s", kFindAllOutsideProject);
    m_findText = text;
    if (requests.empty()) {
        OnFindDone(0);
        return;
    }
    m_btnFindAll->Disable();
    if (m_findWorker.joinable())
        m_findWorker.join();
    // The hits reach the output pane through this window's own target, never through a send
    // to the main frame from the worker: the destructor marks this target closing before it
    // joins the worker, so a worker waiting for the window thread is let go at once, where a
    // send to the main frame would wait for the very thread that is joining it.
    std::shared_ptr<MessageTarget> target = m_target;
    auto report = [target](const std::vector<OutputRecord>& records) {
        return SendToWindow(target, [&records] {
            for (const OutputRecord& r : records)
                SendOutputRecord(r.baseFolder, r.file, r.line, r.text, r.colour, r.showLog);
        });
    };
    auto done = [target, this](int hits) {
        PostToWindow(target, [this, hits] { OnFindDone(hits); });
    };
    m_findWorker = std::thread([requests = std::move(requests), report, done, this]() mutable {
        FindAllThreadProc(std::move(requests), report, done, &m_stopFind);
    });
}

void CToolsWnd::OnFindDone(int hits) {
    // The worker has nothing left to do but return.
    if (m_findWorker.joinable())
        m_findWorker.join();
    m_btnFindAll->Enable();
    if (hits == 0)
        PrintToOutput(1, "%s“%s”", kFindAllNothingFound, m_findText.c_str());
}

// --- keys and closing -----------------------------------------------------------------------

void CToolsWnd::OnCharHook(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: {
        // Enter clicks a focused find button and does nothing anywhere else.
        wxWindow* focus = FindFocus();
        if (focus == m_btnFindPrev || focus == m_btnFindNext) {
            auto* click = new wxCommandEvent(wxEVT_BUTTON, focus->GetId());
            click->SetEventObject(focus);
            wxQueueEvent(this, click);
        }
        return;
    }
    case WXK_ESCAPE:
        // Esc hides the dialog; it is kept for the next find command.
        Hide();
        return;
    default:
        event.Skip();
        return;
    }
}

void CToolsWnd::OnCloseWindow(wxCloseEvent&) {
    Destroy();
}

bool CToolsWnd::Destroy() {
    if (IsBeingDeleted())
        return true;
    SaveHistories();
    m_historySaved = true;
    m_target->SetClosing();
    return wxDialog::Destroy();
}

std::string CToolsWnd::ProjectFileFor(const std::string& path) const {
    return path.empty() ? std::string() : m_shell.FindProjectForFile(path);
}
