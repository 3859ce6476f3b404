// Plug-in files come from other people; their lengths and descriptions are untrusted.

#include "project/core/plugin_file.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PluginFile plugin;
    if (plugin.LoadPluginBytes(bytes)) {
        if (plugin.description.empty() || plugin.code.empty() ||
            12 + plugin.description.size() + plugin.code.size() > size)
            __builtin_trap();
        std::map<std::string, Symbol> symbols;
        plugin.ParsePluginApi(&symbols);
    }
    // The description parser on its own, framed as a plug-in.
    PluginFile framed;
    if (size > 0 && framed.LoadPluginBytes(FormatPluginFile(bytes, "c"))) {
        std::map<std::string, Symbol> symbols;
        framed.ParsePluginApi(&symbols);
    }
    return 0;
}
