#pragma once

// Functions of a shared library opened at first use (dlopen) instead of linked, so that a start
// that never needs it does not load it.

#include <dlfcn.h>

// Looks `name` up in the opened library; false when it lacks it.
template <typename F> bool FindLibraryFunction(void* library, const char* name, F* function) {
    *function = reinterpret_cast<F>(dlsym(library, name));
    return *function != nullptr;
}
