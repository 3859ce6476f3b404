#include "platform/shell_doc_template.h"

#include "platform/dialogs.h"
#include "platform/shell.h"

ShellClient::ShellClient() = default;
ShellClient::~ShellClient() = default;

IDialogs& ShellClient::Dialogs() const {
    if (m_shell)
        return m_shell->Dialogs();
    if (!m_ownDialogs)
        m_ownDialogs = MakeSystemDialogs();
    return *m_ownDialogs;
}

wxDocument* CShellDocTemplate::DoCreateDocument() {
    wxDocument* doc = wxDocTemplate::DoCreateDocument();
    if (auto* client = dynamic_cast<ShellClient*>(doc))
        client->AttachShell(m_shell);
    return doc;
}

wxView* CShellDocTemplate::DoCreateView() {
    wxView* view = wxDocTemplate::DoCreateView();
    if (auto* client = dynamic_cast<ShellClient*>(view))
        client->AttachShell(m_shell);
    return view;
}

std::string ChooserFilter(const wxDocTemplate& tmpl) {
    const wxString pattern = tmpl.GetFileFilter();
    return (tmpl.GetDescription() + " (" + pattern + ")|" + pattern).utf8_string();
}
