#include "platform/message_box.h"

#include <mutex>

#include "platform/dialogs.h"

namespace {

std::mutex g_hookLock;
MessageBoxHook g_hook;

} // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_hook = std::move(hook);
}

int ShowMessageBox(const std::string& text, long style, wxWindow* parent) {
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> guard(g_hookLock);
        hook = g_hook;
    }
    if (hook)
        return hook(text, style);
    return SystemDialogs().MessageBox(text, style, parent);
}
