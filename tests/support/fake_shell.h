#pragma once

// An IShell for window tests of one subsystem, with no main frame: it records what the windows
// ask of the shell and answers with what the test set.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/desktop.h"
#include "platform/shell.h"
#include "tests/support/recording_dialogs.h"

// Records what windows hand to the desktop; starts nothing.
class RecordingDesktop : public IDesktop {
public:
    bool ShowInExplorer(const std::string& path) override {
        shown.push_back(path);
        return true;
    }
    int OpenUrlInBrowser(const std::string& url) override {
        urls.push_back(url);
        return 0;
    }
    bool OpenHelpFile() override {
        ++helpOpened;
        return false;
    }

    std::vector<std::string> shown;
    std::vector<std::string> urls;
    int helpOpened = 0;
};

class FakeShell : public IShell {
public:
    struct Opened {
        std::string path;
        int line = 0;
        int kind = 0;
    };

    void AppendOutput(const std::string& text, int colour) override { output.push_back(text); }
    void ShowFunctionHelp(const std::string& description, const std::string& example) override {
        helpDescription = description;
        helpExample = example;
    }
    int OpenDocumentAtLine(const std::string& path, int line, int kind) override {
        opened.push_back({path, line, kind});
        return openResult;
    }
    std::string FindProjectForFile(const std::string& path) const override {
        auto it = projects.find(path);
        return it == projects.end() ? std::string() : it->second;
    }
    wxView* ActiveView() const override { return activeView; }
    std::string ActiveDocumentPath() const override { return activeDocument; }
    wxAuiMDIParentFrame* DocumentFrame() override { return documentFrame; }
    void ShowFindDialog(const std::string& documentPath, const std::string& selection) override {
        findRequests.push_back({documentPath, selection});
    }
    bool IsDeviceConnected() const override { return connected; }
    bool IsScriptRunning() const override { return running; }
    bool SearchDevice(wxWindow* parent) override {
        ++searches;
        return searchHook ? searchHook(parent) : connected;
    }
    IDeviceLink* Device() override { return device; }
    const SymbolLibrary& Symbols() const override {
        if (!symbols) {
            std::fprintf(stderr, "FakeShell: a window asked for the symbol library, and the test "
                                 "handed in none\n");
            std::abort();
        }
        return *symbols;
    }
    void ShowHelp() override { ++helpShown; }
    bool UsesHighColourIcons() const override { return true; }
    void RegisterPopup(void* popup, PopupHook hook) override { popups[popup] = std::move(hook); }
    void UnregisterPopup(void* popup) override { popups.erase(popup); }
    IDialogs& Dialogs() override { return dialogs; }
    IDesktop& Desktop() override { return desktop; }

    RecordingDialogs dialogs;
    RecordingDesktop desktop;
    std::vector<std::string> output;
    std::string helpDescription, helpExample;
    std::vector<Opened> opened;
    std::vector<std::pair<std::string, std::string>> findRequests; // file, selection
    int openResult = 1;
    std::map<std::string, std::string> projects; // file -> project file
    std::string activeDocument;
    wxView* activeView = nullptr;
    wxAuiMDIParentFrame* documentFrame = nullptr;
    bool connected = false;
    bool running = false;
    IDeviceLink* device = nullptr; // none: the windows' paths without a device
    // Set by a test whose windows list, complete or describe symbols (builtin_symbols.h).
    const SymbolLibrary* symbols = nullptr;
    int searches = 0;
    std::function<bool(wxWindow* parent)> searchHook; // runs in place of the search dialog
    int helpShown = 0;
    std::map<void*, PopupHook> popups;
};
