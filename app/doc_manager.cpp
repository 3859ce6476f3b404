#include "app/doc_manager.h"

#include <algorithm>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/translation.h>

#include "base/file_util.h"
#include "platform/dialogs.h"
#include "platform/shell_doc_template.h"

wxDocument* CDocManager::CreateDocument(const wxString& path, long flags) {
    if (path.empty() || (flags & wxDOC_NEW))
        return wxDocManager::CreateDocument(path, flags);
    return wxDocManager::CreateDocument(wxString::FromUTF8(CanonicalPath(path.utf8_string())),
                                        flags);
}

wxDocTemplate* CDocManager::SelectDocumentType(wxDocTemplate** templates, int noTemplates,
                                               bool sort) {
    std::vector<wxDocTemplate*> shown;
    for (int i = 0; i < noTemplates; ++i)
        if (templates[i]->IsVisible())
            shown.push_back(templates[i]);
    if (shown.empty())
        return nullptr;
    if (shown.size() == 1)
        return shown.front();
    if (sort)
        std::stable_sort(shown.begin(), shown.end(), [](wxDocTemplate* a, wxDocTemplate* b) {
            return a->GetDescription().CmpNoCase(b->GetDescription()) < 0;
        });
    std::vector<std::string> names;
    for (wxDocTemplate* tmpl : shown)
        names.push_back(tmpl->GetDescription().utf8_string());
    int chosen = m_dialogs().ChooseOne(wxTheApp->GetTopWindow(),
                                       wxGetTranslation("Select a document template").utf8_string(),
                                       wxGetTranslation("Templates").utf8_string(), names);
    if (chosen < 0 || chosen >= static_cast<int>(shown.size()))
        return nullptr;
    return shown[static_cast<size_t>(chosen)];
}

wxDocTemplate* CDocManager::SelectDocumentPath(wxDocTemplate** templates, int noTemplates,
                                               wxString& path, long, bool) {
    std::string filter;
    for (int i = 0; i < noTemplates; ++i) {
        if (!templates[i]->IsVisible())
            continue;
        filter += (filter.empty() ? "" : "|") + ChooserFilter(*templates[i]);
    }
    std::vector<std::string> chosen;
    path.clear();
    if (!m_dialogs().ChooseOpenFiles(wxTheApp->GetTopWindow(),
                                     wxGetTranslation("Open File").utf8_string(), filter, true,
                                     &chosen, GetLastDirectory().utf8_string()) ||
        chosen.empty())
        return nullptr;
    SetLastDirectory(wxPathOnly(wxString::FromUTF8(chosen.front())));
    // The first file chosen that a template takes is opened by the caller; the others after it,
    // each in its own tab, in the order chosen.
    wxDocTemplate* first = nullptr;
    std::vector<wxString> others;
    for (const std::string& file : chosen) {
        wxDocTemplate* tmpl = FindTemplateForPath(wxString::FromUTF8(file));
        if (!tmpl) {
            RefuseFile(file, templates, noTemplates);
            continue;
        }
        const wxString canonical = wxString::FromUTF8(CanonicalPath(file));
        if (!first) {
            first = tmpl;
            path = canonical;
        } else {
            others.push_back(canonical);
        }
    }
    if (!others.empty())
        wxTheApp->CallAfter([this, others] {
            for (const wxString& file : others)
                CreateDocument(file, wxDOC_SILENT);
        });
    return first;
}

void CDocManager::RefuseFile(const std::string& file, wxDocTemplate** templates, int noTemplates) {
    std::string kinds;
    for (int i = 0; i < noTemplates; ++i)
        if (templates[i]->IsVisible())
            kinds += (kinds.empty() ? "" : "、") +
                     (templates[i]->GetDescription() + "(" + templates[i]->GetFileFilter() + ")")
                         .utf8_string();
    m_dialogs().MessageBox("无法打开文件 " + file + "\n只能打开" + kinds + "文件",
                           wxOK | wxICON_EXCLAMATION, wxTheApp->GetTopWindow());
}

bool LoadClassLibraryTranslations() {
    auto* translations = new wxTranslations;
    translations->SetLanguage(wxLANGUAGE_CHINESE_SIMPLIFIED);
    const bool loaded = translations->AddStdCatalog();
    wxTranslations::Set(translations);
    return loaded;
}
