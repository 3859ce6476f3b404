#pragma once

// Shared set-up of the screen tools' window tests: one snapshot frame for the whole program
// (closing only hides it), emptied before each test; message boxes recorded; helpers that feed
// synthetic mouse and key events and pump the user-interface thread.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/notebook.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "base/app_paths.h"
#include "device/core/device_services.h"
#include "platform/ui_font.h"
#include "snaptools/color_pick_ctrl.h"
#include "snaptools/snap_frame_view.h"
#include "snaptools/snap_main_frame.h"
#include "snaptools/snap_picture.h"
#include "snaptools/snap_tool_bar.h"
#include "snaptools/snap_view.h"
#include "tests/support/fake_shell.h"
#include "tests/support/test_support.h"

namespace snap_test {

inline void Pump() {
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
    wxYield();
}

template <typename Cond> bool WaitFor(Cond cond, int seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline void Mouse(wxWindow* window, wxEventType type, wxPoint point, bool leftHeld = false) {
    wxMouseEvent event(type);
    event.SetPosition(point);
    event.m_leftDown = leftHeld;
    event.SetEventObject(window);
    event.SetId(window->GetId());
    window->GetEventHandler()->ProcessEvent(event);
}

// A key press; true when the window let it pass on (skipped it).
inline bool Key(wxWindow* window, wxEventType type, int code, int unicode = 0) {
    wxKeyEvent event(type);
    event.m_keyCode = code;
    event.m_uniChar = unicode ? unicode : (code < 0x80 ? code : 0);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
    return event.GetSkipped();
}

// Acts on the first modal dialog of type T once it shows, from inside its modal loop.
template <typename T> class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(T*)> action) : m_action(std::move(action)) {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<T*>(window);
                if (dialog && dialog->IsModal() && !m_done) {
                    m_done = true;
                    m_timer.Stop();
                    m_action(dialog);
                    return;
                }
            }
        });
        m_timer.Start(20);
    }
    bool Done() const { return m_done; }

private:
    std::function<void(T*)> m_action;
    wxTimer m_timer;
    bool m_done = false;
};

// 32-bit picture whose pixel (x, y) is red x & 0xFF, green y & 0xFF, blue 0x40.
inline BgrImage PatternPicture(int width, int height) {
    BgrImage picture;
    picture.Create(width, height, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = picture.bits.data() + picture.Stride() * y + x * 4;
            p[0] = 0x40;
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x);
        }
    return picture;
}
inline uint32_t PatternColor(int x, int y) {
    return uint32_t(x & 0xFF) | uint32_t(y & 0xFF) << 8 | 0x40u << 16;
}

// The hand-made fixture: 64 x 48, pixel (x, y) is red 4x, green 5y, blue 0x80.
inline std::string GridPath() {
    return testing_support::FixturePath("snaptools/fixtures/grid.png").string();
}
inline uint32_t GridColor(int x, int y) {
    return uint32_t(4 * x) | uint32_t(5 * y) << 8 | 0x80u << 16;
}

class SnapTest : public ::testing::Test {
protected:
    // The device services the program would have made; the snap windows reach the device
    // through them. Destroyed after everything else of the test.
    DeviceServices m_devices;

    static testing_support::TempDir& AppDir() {
        static testing_support::TempDir dir;
        return dir;
    }

    // One shell for the program's one snapshot frame; emptied before each test.
    static FakeShell& Shell() {
        static FakeShell shell;
        return shell;
    }
    // What keeps the snapshot frame between tests, as the main frame does between openings.
    static SnapshotFrameSlot& Snapshots() {
        static SnapshotFrameSlot slot;
        return slot;
    }

    void SetUp() override {
        static bool once = [] {
            InitAppPaths(AppDir().str());
            InitUiFont();
            return true;
        }();
        (void)once;
        ResetShell();
        m_shell.device = &m_devices;
        m_frame = Snapshots().Open(m_shell, nullptr);
        m_view = m_frame->View();
        m_pane = m_frame->ToolBar();
        while (m_view->Tabs()->GetPageCount() > 0)
            m_view->Tabs()->DeletePage(0);
        m_pane->PickList()->ClearRows();
        m_pane->Pages()->SetSelection(0);
        Pump();
    }
    void TearDown() override {
        Pump();
        ResetShell();
        m_shell.device = nullptr;
    }

    void ResetShell() {
        m_shell.dialogs.ClearBoxes();
        SetFileChooser(nullptr);
        m_shell.dialogs.SetModalHook(nullptr);
        m_shell.searches = 0;
        m_shell.searchHook = nullptr;
    }
    // The message boxes shown so far, in order.
    std::vector<std::string> Boxes() const { return m_shell.dialogs.Boxes(); }
    // Answers the file choosers: the path to load (save false) or save to (save true); ""
    // cancels. Null: the real choosers.
    void SetFileChooser(std::function<std::string(wxWindow*, bool save)> chooser) {
        if (!chooser) {
            m_shell.dialogs.SetOpenChooser(nullptr);
            m_shell.dialogs.SetSaveChooser(nullptr);
            return;
        }
        m_shell.dialogs.SetOpenChooser(
            [chooser](const std::string&, std::vector<std::string>* paths) {
                std::string path = chooser(nullptr, false);
                paths->assign(path.empty() ? 0 : 1, path);
                return !path.empty();
            });
        m_shell.dialogs.SetSaveChooser([chooser](const std::string&, std::string* path) {
            *path = chooser(nullptr, true);
            return !path->empty();
        });
    }

    CSnapPictureView* Page(size_t i) const {
        return dynamic_cast<CSnapPictureView*>(m_view->Tabs()->GetPage(i));
    }
    std::string Caption(size_t i) const { return m_view->Tabs()->GetPageText(i).utf8_string(); }
    std::string Cell(int row, int column) const {
        return m_pane->PickList()->Model().CellText(row, column);
    }

    FakeShell& m_shell = Shell();
    CSnapMainFrame* m_frame = nullptr;
    CSnapFrameView* m_view = nullptr;
    CSnapToolBar* m_pane = nullptr;
};

} // namespace snap_test
