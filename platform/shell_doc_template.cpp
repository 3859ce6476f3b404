#include "platform/shell_doc_template.h"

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
