#include "device/core/thread_start.h"

#include <new>
#include <system_error>

int ThreadTrampoline(ThreadStartBlock* block) {
    ThreadFunc function = block->function;
    void* argument = block->argument;
    delete block;
    function(argument);
    return 0;
}

int StartThread(std::thread::id* out, ThreadFunc function, void* argument) {
    auto* block = new (std::nothrow) ThreadStartBlock{argument, function};
    if (block) {
        try {
            std::thread thread(ThreadTrampoline, block);
            *out = thread.get_id();
            thread.detach();
            return 0;
        } catch (const std::system_error&) {
            delete block;
        }
    }
    *out = std::thread::id();
    return -1;
}
