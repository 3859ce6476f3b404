#include "project/core/plugin_file.h"

#include "luamodel/symbol_xml.h"
#include "project/core/xml_limits.h"

int PluginFile::ParsePluginApi(std::map<std::string, Symbol>* symbols) const {
    // A description beyond the layout limits is not parsed (see xml_limits.h).
    if (description.empty() || !XmlLimitBreach(description, kLayoutFileLimits).empty())
        return 0;
    ReadSymbolXml(description, SymbolXmlSource::kPlugin,
                  [symbols](Symbol&& s) { (*symbols)[s.name] = std::move(s); });
    return 0;
}
