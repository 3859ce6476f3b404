#pragma once

// The shell services the snapshot frame's windows use, answered by the main frame's parts.

#include "platform/shell.h"

class CMainFrame;

class CSnapshotShell : public IShell {
public:
    explicit CSnapshotShell(CMainFrame& frame) : m_frame(frame) {}

    void AppendOutput(const std::string& text, int colour) override;
    void ShowFunctionHelp(const std::string& description, const std::string& example) override;
    int OpenDocumentAtLine(const std::string& path, int line, int kind) override;
    std::string FindProjectForFile(const std::string& path) const override;
    std::string ActiveDocumentPath() const override;
    bool IsDeviceConnected() const override;
    bool IsScriptRunning() const override;
    bool SearchDevice(wxWindow* parent) override;
    void ShowHelp() override;
    bool UsesHighColourIcons() const override { return true; }
    void RegisterPopup(void* popup, PopupHook hook) override;
    void UnregisterPopup(void* popup) override;
    IDialogs& Dialogs() override;

private:
    CMainFrame& m_frame;
};
