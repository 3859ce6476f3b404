#pragma once

// The compiled-in symbol library for a test program, loaded at its first use (empty when the
// resource cannot be read, which the library's own tests catch). The program makes its own at
// start-up and hands it to its windows; tests hand in this one (FakeShell::symbols).

#include "luamodel/symbol_library.h"

namespace testing_support {

inline const SymbolLibrary& BuiltinSymbols() {
    static SymbolLibrary library;
    static const bool loaded = library.LoadBuiltinSymbols();
    static_cast<void>(loaded);
    return library;
}

} // namespace testing_support
