#include "project/core/plugin_file.h"

#include "editor/core/symbol_xml.h"

int PluginFile::ParsePluginApi(std::map<std::string, Symbol>* symbols) const {
    if (description.empty())
        return 0;
    ReadSymbolXml(description, SymbolXmlSource::kPlugin,
                  [symbols](Symbol&& s) { (*symbols)[s.name] = std::move(s); });
    return 0;
}
