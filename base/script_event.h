#pragma once

// What the script manager, and the publish and plug-in dialogs, report to the user interface.
// The main frame implements it.
class IScriptEvent {
public:
    // One log line: file and text UTF-8, base folder UTF-8 or null. line < 1 is a plain line.
    virtual void OnScriptLog(int line, const char* file, const char* text,
                             const char* baseFolder) = 0;
    virtual void OnScriptEnd() = 0;
    virtual void OnDeviceLost() = 0;

protected:
    ~IScriptEvent() = default;
};
