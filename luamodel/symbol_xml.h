#pragma once

// Reader of symbol descriptions: the built-in library and the function descriptions of plug-in
// files share one XML layout.
//
//   <symbol>
//     <category name="..." type="function|globalvar|localvar|uielement|plugin">
//       <element name="..." data="..."><tip>...</tip><demo>...</demo></element>
//
// The bytes are GBK whatever the declaration says; every text handed out is UTF-8. A missing
// attribute or child reads as empty; an element without a name is skipped. Only the first three
// levels are read, and the parser refuses documents nested deeper than its limit, so no input
// can exhaust the stack.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "luamodel/symbol.h"

enum class SymbolXmlSource {
    kLibrary, // the built-in library: type "plugin" is not a kind of its own (kSymbolOther)
    kPlugin,  // a plug-in description: type "plugin" gives kSymbolPlugin
};

enum class SymbolXmlStatus {
    kOk,
    kMalformed, // not well-formed XML (also: nested too deep); nothing was read
    kNoRoot,    // no root element; nothing was read
};

struct SymbolXmlResult {
    SymbolXmlStatus status = SymbolXmlStatus::kOk;
    std::size_t symbols = 0; // handed to the sink
    std::size_t skipped = 0; // elements without a name
    std::string error;       // the parser's message when malformed
};

// The kind of a category type; comparison is exact.
int SymbolKindOfType(std::string_view type, SymbolXmlSource source);

// Reads the description and hands each symbol, in document order, to the sink. Duplicate names
// are handed on as they come: the caller decides which one wins.
SymbolXmlResult ReadSymbolXml(std::string_view gbkBytes, SymbolXmlSource source,
                              const std::function<void(Symbol&&)>& sink);

// The data attribute's escapes: each backslash-n becomes a line feed, then each backslash-t a tab.
std::string UnescapeSymbolData(std::string data);
