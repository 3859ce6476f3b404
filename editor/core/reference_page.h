#pragma once

// The function-description page: its HTML, and the texts and scripts that fill its two
// elements ("desc" with the description, "demoText" with the example).

#include <string>
#include <string_view>

// The whole page (UTF-8). Its copy button posts kFunctionPageCopyMessage to the host through
// the script message handler kFunctionPageHandler, after selecting the example on the page.
std::string FunctionPageHtml();
inline constexpr char kFunctionPageHandler[] = "quobin";
inline constexpr char kFunctionPageCopyMessage[] = "copy";

// A description or example as HTML that shows it as written: markup characters are escaped
// (Lua code is full of "<" and "&"), and each line feed becomes a <br> tag; a CR before a line
// feed is dropped.
std::string FunctionTextToHtml(std::string_view text);

// Script that sets the inner HTML of the element with the id; evaluates to 1 when the element
// was there, else 0.
std::string SetElementHtmlScript(std::string_view id, std::string_view html);
// Script that evaluates to the inner HTML of the element, or to "" when there is none.
std::string GetElementHtmlScript(std::string_view id);
