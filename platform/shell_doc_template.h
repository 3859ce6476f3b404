#pragma once

// Document templates of the shell. Views and documents are made by wx from their class info,
// with no say over the constructor; the template hands the shell to each one that takes it
// before the view is created on screen, so that no view has to look the main frame up.

#include <memory>
#include <string>

#include <wx/docview.h>

class IDialogs;
class IShell;

// A view or document that works with the shell.
class ShellClient {
public:
    ShellClient();
    virtual ~ShellClient();
    void AttachShell(IShell* shell) { m_shell = shell; }
    // Null only while no shell made the object (a template without one).
    IShell* Shell() const { return m_shell; }
    // The shell's dialogs; for an object made without a shell, system dialogs of its own.
    IDialogs& Dialogs() const;

private:
    IShell* m_shell = nullptr;
    mutable std::unique_ptr<IDialogs> m_ownDialogs;
};

class CShellDocTemplate : public wxDocTemplate {
public:
    using wxDocTemplate::wxDocTemplate;

    // The shell handed to the documents and views made from now on.
    void SetShell(IShell* shell) { m_shell = shell; }
    IShell* GetShell() const { return m_shell; }

protected:
    wxDocument* DoCreateDocument() override;
    wxView* DoCreateView() override;

private:
    IShell* m_shell = nullptr;
};

// A template's entry in a file chooser's filter: "脚本 (*.lua)|*.lua", UTF-8.
std::string ChooserFilter(const wxDocTemplate& tmpl);
