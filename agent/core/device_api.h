#pragma once

// The device API of the stand-in: the functions of the IDE's symbol library that a script calls
// on a phone, as the stand-in can honestly answer them. Screen functions work on the stand-in's
// screen picture (the copy the agent puts into the run folder); touch, key and interaction calls
// act on nothing and each say what they were asked as one "[stand-in] ..." line; the network
// answers as on a phone without network; what a stand-in has no answer for raises an error
// naming the function and what is missing. Nothing answers with a made-up value.
//
// The functions use the run folder's descriptor, the clock, sleeping and memory, and nothing
// outside the run folder: PrepareDeviceApi loads, before the process is confined, what the text
// functions need from the system.
//
// The categories live in device_api_<category>.cpp; this holds what they share.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "agent/core/color_search.h"
#include "agent/core/packed_script.h"
#include "agent/core/text_recognition.h"

struct lua_State;

// Loads the GBK converter the dictionaries' texts need, while system files are readable.
void PrepareDeviceApi();

class DeviceApi {
public:
    // A line for the IDE's output pane.
    using LogLine = std::function<void(const std::string& text)>;

    // workFd: the run folder (-1: none); workPath: its path as the agent names it (what
    // getWorkPath answers); package: the running package, kept by the caller.
    DeviceApi(LogLine log, int workFd, std::string workPath, const PackedScript* package);
    ~DeviceApi();
    DeviceApi(const DeviceApi&) = delete;
    DeviceApi& operator=(const DeviceApi&) = delete;

    // Registers every function in the state, which must outlive nothing of this.
    void Open(lua_State* L);
    static DeviceApi& Of(lua_State* L);

    // Runs the timers that are due (from the instruction hook and while sleeping).
    void FireDueTimers(lua_State* L);
    // Sleeps ms, running timers as they fall due; raises the stop when a stop comes.
    void Sleep(lua_State* L, double ms);

    // What the categories share.
    void Log(const std::string& text);
    // One "[stand-in] name(arg,...)" line of the current call's arguments, then what follows.
    void LogCall(lua_State* L, const char* name, const std::string& after = "");
    // Raises "name: 替身设备<what>".
    static int Unavailable(lua_State* L, const char* name, const char* what);

    // The screen's pixels; raises an error naming the function when the stand-in has none.
    BgrView Screen(lua_State* L, const char* name);
    // Script coordinates (after setScreenScale) to the screen's and back.
    long long ToScreenX(double x) const;
    long long ToScreenY(double y) const;
    int FromScreenX(int x) const;
    int FromScreenY(int y) const;
    void SetScale(double width, double height);
    // The range x1, y1, x2, y2 of the call's arguments from first on, on the screen.
    ScreenRect RangeArgs(lua_State* L, int first, const BgrView& screen);

    int WorkFd() const { return m_workFd; }
    const std::string& WorkPath() const { return m_workPath; }
    // A script's path as one inside the run folder: relative names as they are, absolute ones
    // only below the work path. False for anything else.
    bool InsideWork(const std::string& path, std::string* relative) const;
    // A file of the run folder; false with errno's text.
    bool ReadWorkFile(const std::string& path, std::string* bytes, std::string* error) const;
    bool WriteWorkFile(const std::string& path, const std::string& bytes, std::string* error) const;

    // The resource packages of the package, the entry package first: name ("res.rc") and bytes.
    std::vector<std::pair<std::string, const std::string*>> ResourcePackages() const;

    // Text recognition's dictionaries by index, and the one in use.
    std::map<long long, std::vector<DictGlyph>>& Dictionaries() { return m_dictionaries; }
    long long& DictInUse() { return m_dictInUse; }

    // State of the device's own: clipboard, HUD numbers, the start of the run.
    std::string& Clipboard() { return m_clipboard; }
    int NextHud() { return ++m_huds; }
    double StartMs() const { return m_startMs; }
    uint64_t Random();

    // Calls the function at index with the values above it once, after ms (0: at the next chance).
    void AddTimer(lua_State* L, int functionIndex, int argumentCount, double ms);

private:
    struct Timer;
    // A descriptor of the run folder's file as fopen's mode asks, or -1 with errno set.
    int OpenWorkFile(const std::string& path, const char* mode) const;
    LogLine m_log;
    int m_workFd;
    std::string m_workPath;
    const PackedScript* m_package;
    BgrImage m_screen;
    bool m_screenRead = false;
    std::string m_screenError;
    double m_scaleX = 1;
    double m_scaleY = 1;
    std::map<long long, std::vector<DictGlyph>> m_dictionaries;
    long long m_dictInUse = -1;
    std::string m_clipboard;
    int m_huds = 0;
    double m_startMs = 0;
    uint64_t m_random = 0;
    std::vector<std::unique_ptr<Timer>> m_timers;
    uint64_t m_timersSet = 0;
};

// Raises the message on the top of the stack, after the position of the calling script's line
// (for a message pushed while the caller's objects lived, raised once they are gone).
int RaiseWithPosition(lua_State* L);

// Functions that act on nothing on a stand-in and only say what they were asked: their arguments
// are checked as on a device, then the call is logged. args has one letter per argument: n a
// number, i an integer, s a string, k a key (a name or a key code), f a function, a any value;
// those after "|" may be left out.
struct LoggedFunction {
    const char* name;
    const char* args;
};
void CheckArguments(lua_State* L, const char* args);
void RegisterLogged(lua_State* L, const LoggedFunction* functions, size_t count);
template <size_t N> void RegisterLogged(lua_State* L, const LoggedFunction (&functions)[N]) {
    RegisterLogged(L, functions, N);
}

// The categories.
void OpenScreenFunctions(lua_State* L);
void OpenTextFunctions(lua_State* L);
void OpenTouchFunctions(lua_State* L);
void OpenInteractionFunctions(lua_State* L);
void OpenDeviceFunctions(lua_State* L);
void OpenTimeFunctions(lua_State* L);
void OpenFileFunctions(lua_State* L);
void OpenUtf8Functions(lua_State* L);
void OpenNetworkFunctions(lua_State* L);
