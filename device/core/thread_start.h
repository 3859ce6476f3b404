#pragma once

// Worker threads start through a heap block {argument, function}; the new thread owns the block.
// Threads are detached: nothing joins them, and the objects they use live for the whole process.

#include <thread>

using ThreadFunc = int (*)(void* argument);

struct ThreadStartBlock {
    void* argument;
    ThreadFunc function;
};

// Calls function(argument), frees the block, returns 0.
int ThreadTrampoline(ThreadStartBlock* block);

// Starts a detached thread at ThreadTrampoline. 0 with *out set, or -1 with *out cleared.
int StartThread(std::thread::id* out, ThreadFunc function, void* argument);
