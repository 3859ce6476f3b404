#include "platform/shell_doc_template.h"

#include "platform/dialogs.h"
#include "platform/shell.h"

IDialogs& ShellClient::Dialogs() const {
    return m_shell ? m_shell->Dialogs() : SystemDialogs();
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
