#pragma once

// Limits on the XML files the project code reads from elsewhere (project files, layouts, the
// recent-projects list), checked before the parser sees a byte: the parser's duplicate-attribute
// check is quadratic in the attributes of one element, its memory grows with every node, and its
// depth is bounded by the parser itself. The README states the limits.

#include <cstdint>
#include <string>
#include <string_view>

struct XmlLimits {
    std::uint64_t maxBytes;
    int maxAttributesPerElement;
    int maxDepth; // elements nested in one another
    int maxNodes; // elements and attributes together
};

inline constexpr int kXmlMaxAttributesPerElement = 256;
inline constexpr int kXmlMaxDepth = 64;
inline constexpr int kXmlMaxNodes = 1000000;

inline constexpr XmlLimits kProjectFileLimits{64u << 20, kXmlMaxAttributesPerElement, kXmlMaxDepth,
                                              kXmlMaxNodes};
inline constexpr XmlLimits kLayoutFileLimits{16u << 20, kXmlMaxAttributesPerElement, kXmlMaxDepth,
                                             kXmlMaxNodes};
// A layout as the editor holds it: UTF-8, up to 3 bytes where the file's GBK has 2.
inline constexpr XmlLimits kLayoutTextLimits{
    kLayoutFileLimits.maxBytes / 2 * 3, kXmlMaxAttributesPerElement, kXmlMaxDepth, kXmlMaxNodes};
inline constexpr XmlLimits kRecentListLimits{16u << 20, kXmlMaxAttributesPerElement, kXmlMaxDepth,
                                             kXmlMaxNodes};

// "" when the bytes keep within the limits (size included); otherwise what they exceed, in
// Chinese ("元素的属性超过256个"). A linear scan of tags, quoted values, comments, CDATA and
// processing instructions; it does not check that the bytes are XML.
std::string XmlLimitBreach(std::string_view bytes, const XmlLimits& limits);

// The size limit as text ("64MB").
std::string XmlSizeText(std::uint64_t bytes);

// Reads a regular file whole after checking its size against limits.maxBytes (a larger file is
// never read) and its content against the other limits. On failure *problem (when given) holds
// what is wrong, in Chinese, without the file's name: "文件不存在", "超过64MB", ...
bool ReadXmlFile(const std::string& path, const XmlLimits& limits, std::string* bytes,
                 std::string* problem);
