#pragma once

// ".ui" layouts (XML with Chinese element and attribute names, GBK on disk) -> the device's
// layout text (English names, no declaration, nothing between elements), in UTF-8.

#include <string>

namespace tinyxml2 {
class XMLElement;
}

// Appends the conversion of the file's root element to `text`. False when there is nothing to
// convert: the file cannot be read, exceeds the layout limits (project/core/xml_limits.h), does
// not parse, or holds no element; *problem then says so, naming the file:
// "界面布局Xml解析失败,布局错误:<path>(<reason>)". `text` is left untouched.
bool ConvertUiFileChecked(const std::string& path, std::string* text, std::string* problem);

// The text of a layout's problem: "界面布局Xml解析失败,布局错误:<path>(<reason>)".
std::string UiLayoutProblem(const std::string& path, const std::string& reason);

// ConvertUiFileChecked logging the problem with the switch-to-log flag, except for a document
// without an element, which is left out quietly.
void ConvertUiFile(const std::string& path, std::string* text);

// Appends one element's conversion, children included.
void ConvertUiLayout(const tinyxml2::XMLElement* element, std::string* text);
