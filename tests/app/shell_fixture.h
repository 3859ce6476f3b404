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

#include "app/device_state.h"
#include "app/main_frame.h"
#include "app/output_wnd.h"
#include "app/vemt_app.h"
#include "platform/message_box.h"
#include "tests/support/test_support.h"

namespace shell_test {

// Runs the user-interface thread's events until pred() holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    std::unique_ptr<wxEventLoopBase> own;
    std::unique_ptr<wxEventLoopActivator> activator;
    if (!active) {
        own = std::make_unique<wxEventLoop>();
        activator = std::make_unique<wxEventLoopActivator>(own.get());
        active = own.get();
    }
    while (true) {
        while (active->Pending())
            active->Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

inline void Pump(int ms) {
    PumpUntil([] { return false; }, ms);
}

class ShellTest : public testing::Test {
protected:
    void SetUp() override {
        programDir_ = (temp_ / "program").string();
        std::filesystem::create_directories(programDir_);
        std::filesystem::create_directories(temp_ / "config");
        std::filesystem::create_directories(temp_ / "runtime");
        std::filesystem::permissions(temp_ / "runtime", std::filesystem::perms::owner_all);
        setenv("QUOBIN_PROGRAM_DIR", programDir_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (temp_ / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (temp_ / "runtime").c_str(), 1);
        SetMessageBoxHook([this](const std::string& text, long style) {
            std::lock_guard<std::mutex> guard(boxLock_);
            boxes_.push_back(text);
            if (!answers_.empty()) {
                int answer = answers_.front();
                answers_.erase(answers_.begin());
                return answer;
            }
            return (style & wxYES_NO) ? wxNO : wxOK;
        });
        BeforeStart();
        app_ = GetApp();
        ASSERT_NE(app_, nullptr);
        app_->SetSpawnFunction(
            [this](const std::string& path, const std::vector<std::string>& args) {
                spawned_.push_back(path);
                spawnedArgs_ = args;
                return spawnResult_;
            });
        ASSERT_TRUE(app_->InitInstance());
        frame_ = app_->GetMainFrame();
        ASSERT_NE(frame_, nullptr);
        Pump(50);
    }

    void TearDown() override {
        SetDeviceStateOverride(nullptr);
        if (app_ && app_->GetMainFrame()) {
            answers_.clear();
            app_->GetMainFrame()->Close(true);
            PumpUntil([this] { return app_->GetMainFrame() == nullptr; }, 3000);
        }
        if (app_)
            app_->ExitInstance();
        Pump(20);
        SetMessageBoxHook(nullptr);
    }

    // Before start-up: tests that need a stored profile write it here.
    virtual void BeforeStart() {}

    std::string LogText() { return frame_->GetOutputWnd()->GetLogView()->GetAllText(); }
    std::vector<std::string> Boxes() {
        std::lock_guard<std::mutex> guard(boxLock_);
        return boxes_;
    }
    void Answer(int answer) { answers_.push_back(answer); }

    testing_support::TempDir temp_;
    std::string programDir_;
    CvemtApp* app_ = nullptr;
    CMainFrame* frame_ = nullptr;
    std::mutex boxLock_;
    std::vector<std::string> boxes_;
    std::vector<int> answers_;
    std::vector<std::string> spawned_;
    std::vector<std::string> spawnedArgs_;
    bool spawnResult_ = true;
};

} // namespace shell_test
