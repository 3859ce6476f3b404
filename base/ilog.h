#pragma once

// Sink of compile errors: one error as line, file and text (file and text UTF-8).
class ILog {
public:
    virtual void Log(int line, const char* file, const char* text) = 0;

protected:
    ~ILog() = default;
};
