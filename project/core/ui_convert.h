#pragma once

// ".ui" layouts (XML with Chinese element and attribute names, GBK on disk) -> the device's
// layout text (English names, no declaration, nothing between elements), in UTF-8.

#include <string>

namespace tinyxml2 {
class XMLElement;
}

// Appends the conversion of the file's root element to `text`. A file that cannot be read or
// parsed logs "界面布局Xml解析失败,布局错误" and leaves `text` untouched; so does a document
// without an element (without the message).
void ConvertUiFile(const std::string& path, std::string* text);

// Appends one element's conversion, children included.
void ConvertUiLayout(const tinyxml2::XMLElement* element, std::string* text);
