#pragma once

// MD5 (RFC 1321) of bytes, as 32 lower-case hexadecimal digits.

#include <string>
#include <string_view>

std::string Md5Hex(std::string_view bytes);
