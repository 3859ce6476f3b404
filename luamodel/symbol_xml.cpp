#include "luamodel/symbol_xml.h"

#include <tinyxml2.h>

#include "base/gbk.h"

namespace {

using tinyxml2::XMLElement;

std::string Attribute(const XMLElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? value : "";
}

// The text of the child's first node when that node is text, without one leading and one
// trailing line feed (the library writes tips and demos on lines of their own).
std::string ChildText(const XMLElement* element, const char* name) {
    const XMLElement* child = element->FirstChildElement(name);
    if (!child || !child->FirstChild() || !child->FirstChild()->ToText())
        return "";
    const char* value = child->FirstChild()->Value();
    std::string text = value ? value : "";
    if (!text.empty() && text.front() == '\n')
        text.erase(0, 1);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

void ReplaceTwoCharEscape(std::string& text, char letter, char replacement) {
    std::size_t pos = 0;
    while ((pos = text.find('\\', pos)) != std::string::npos) {
        if (pos + 1 < text.size() && text[pos + 1] == letter)
            text.replace(pos, 2, 1, replacement);
        ++pos;
    }
}

} // namespace

int SymbolKindOfType(std::string_view type, SymbolXmlSource source) {
    if (type == "function")
        return kSymbolFunction;
    if (type == "globalvar")
        return kSymbolGlobalVar;
    if (type == "localvar")
        return kSymbolLocalVar;
    if (type == "uielement")
        return kSymbolUiElement;
    if (type == "plugin" && source == SymbolXmlSource::kPlugin)
        return kSymbolPlugin;
    return kSymbolOther;
}

std::string UnescapeSymbolData(std::string data) {
    ReplaceTwoCharEscape(data, 'n', '\n');
    ReplaceTwoCharEscape(data, 't', '\t');
    return data;
}

SymbolXmlResult ReadSymbolXml(std::string_view gbkBytes, SymbolXmlSource source,
                              const std::function<void(Symbol&&)>& sink) {
    SymbolXmlResult result;
    // Converted before parsing: a GBK trail byte may be 0x5C, which must never pair with a
    // following "n" or "t" as an escape.
    const std::string utf8 = GbkToUtf8(gbkBytes);
    tinyxml2::XMLDocument doc;
    if (doc.Parse(utf8.data(), utf8.size()) != tinyxml2::XML_SUCCESS) {
        result.status = SymbolXmlStatus::kMalformed;
        result.error = doc.ErrorStr() ? doc.ErrorStr() : "";
        return result;
    }
    const XMLElement* root = doc.FirstChildElement();
    if (!root) {
        result.status = SymbolXmlStatus::kNoRoot;
        return result;
    }
    for (const XMLElement* category = root->FirstChildElement("category"); category;
         category = category->NextSiblingElement()) {
        const std::string categoryName = Attribute(category, "name");
        const int kind = SymbolKindOfType(Attribute(category, "type"), source);
        for (const XMLElement* element = category->FirstChildElement("element"); element;
             element = element->NextSiblingElement()) {
            Symbol symbol;
            symbol.name = Attribute(element, "name");
            if (symbol.name.empty()) {
                ++result.skipped;
                continue;
            }
            symbol.kind = kind;
            symbol.tip = ChildText(element, "tip");
            symbol.data = UnescapeSymbolData(Attribute(element, "data"));
            symbol.category = categoryName;
            symbol.demo = ChildText(element, "demo");
            ++result.symbols;
            sink(std::move(symbol));
        }
    }
    return result;
}
