#pragma once

#include <string_view>

// The bytes of a file compiled in from resources/embed/, by its path below that folder
// ("symbols.xml", "icons/app.png"); empty when there is none.
std::string_view FindEmbeddedResource(std::string_view name);
