#pragma once

// Window tests of the shell: each test starts the program's start-up in a fresh temporary
// program folder (and fresh config and runtime folders), and ends it again.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/evtloop.h>

#include "services/shell_util.h"
#include "app/main_frame.h"
#include "app/output_wnd.h"
#include "app/vemt_app.h"
#include "device/core/device_services.h"
#include "tests/support/event_pump.h"
#include "tests/support/fixed_device_state.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/shell_environment.h"
#include "tests/support/test_support.h"

// The view of the main frame's active document tab; null with none.
inline wxView* GetActiveView() {
    CvemtApp* app = GetApp();
    return app && app->GetMainFrame() ? app->GetMainFrame()->ActiveView() : nullptr;
}

namespace shell_test {

using testing_support::PumpUntil;
using testing_support::PumpUntilQuiet;

class ShellTest : public testing::Test {
protected:
    // The running program's device services, as its windows reach them; null once it exited.
    static DeviceServices* Devices() {
        CvemtApp* app = GetApp();
        return app ? app->GetDevices() : nullptr;
    }
    static DevClient* DeviceClient() { return Devices() ? &Devices()->Client() : nullptr; }
    static ScriptMgr* DeviceScripts() { return Devices() ? &Devices()->Scripts() : nullptr; }
    // What the frame's device commands read.
    static bool DeviceConnected() { return GetApp()->GetDeviceState().IsDeviceConnected(); }
    static bool ScriptRunning() { return GetApp()->GetDeviceState().IsScriptRunning(); }

    void SetUp() override {
        m_programDir = (m_temp / "program").string();
        testing_support::PrepareShellEnvironment(m_temp.path());
        // Every box is recorded and answered here; a yes/no box is answered "no" unless told.
        m_dialogs.SetYesNoDefault(wxNO);
        BeforeStart();
        m_app = GetApp();
        ASSERT_NE(m_app, nullptr);
        m_app->SetDialogs(&m_dialogs);
        m_app->SetDesktop(&m_desktop);
        m_app->SetSpawnFunction(
            [this](const std::string& path, const std::vector<std::string>& args) {
                m_spawned.push_back(path);
                m_spawnedArgs = args;
                return m_spawnResult;
            });
        ASSERT_TRUE(m_app->InitInstance());
        m_frame = m_app->GetMainFrame();
        ASSERT_NE(m_frame, nullptr);
        ASSERT_TRUE(PumpUntilQuiet());
    }

    void TearDown() override {
        if (m_app)
            m_app->SetDeviceState(nullptr);
        if (m_app && m_app->GetMainFrame()) {
            m_dialogs.ClearAnswers();
            m_app->GetMainFrame()->Close(true);
            PumpUntil([this] { return m_app->GetMainFrame() == nullptr; }, 3000);
        }
        if (m_app)
            m_app->ExitInstance();
        PumpUntilQuiet();
        if (m_app) {
            m_app->SetDialogs(nullptr);
            m_app->SetDesktop(nullptr);
        }
    }

    // Before start-up: tests that need a stored profile write it here.
    virtual void BeforeStart() {}

    std::string LogText() { return m_frame->GetOutputWnd()->GetLogView()->GetAllText(); }
    std::vector<std::string> Boxes() { return m_dialogs.Boxes(); }
    void Answer(int answer) { m_dialogs.Answer({answer}); }

    testing_support::TempDir m_temp;
    std::string m_programDir;
    CvemtApp* m_app = nullptr;
    CMainFrame* m_frame = nullptr;
    RecordingDialogs m_dialogs;
    // What the windows hand to the desktop goes to m_run; nothing is started when it is empty.
    ShellRunner m_run;
    ShellDesktop m_desktop{[this](const std::vector<std::string>& argv, bool wait) {
        return m_run ? m_run(argv, wait) : false;
    }};
    std::vector<std::string> m_spawned;
    std::vector<std::string> m_spawnedArgs;
    bool m_spawnResult = true;
};

} // namespace shell_test
