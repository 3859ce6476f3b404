// The formatters run over whatever the user typed or opened. Both must finish, change nothing
// but white space, and give the same text when run again over their own output. Commenting and
// uncommenting give every byte back, and a Lua comment ends where the text does.

#include "editor/core/code_text.h"
#include "editor/core/lua_formatter.h"
#include "editor/core/xml_formatter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::string WithoutSpace(std::string_view text) {
    std::string out;
    for (char c : text)
        if (!IsFormatSpace(static_cast<unsigned char>(c)))
            out.push_back(c);
    return out;
}

template <typename Formatter, typename FormatFn>
void Check(std::string_view text, FormatFn format) {
    Formatter first;
    const std::string once = format(first, text);
    if (WithoutSpace(once) != WithoutSpace(text))
        __builtin_trap();
    Formatter second;
    if (format(second, once) != once)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check<LuaFormatter>(text,
                        [](LuaFormatter& f, std::string_view t) { return FormatLuaSource(f, t); });
    Check<XmlFormatter>(text,
                        [](XmlFormatter& f, std::string_view t) { return FormatXmlSource(f, t); });
    IsWellFormedXml(text);
    if (UnwrapXmlComment(WrapXmlComment(text)) != text)
        __builtin_trap();
    if (!text.empty()) {
        const std::string comment = CommentLuaText(text);
        const std::size_t level = comment.find('[', 3) - 3; // "--[", the "=" signs, "["
        const std::string closer = "]" + std::string(level, '=') + "]";
        if (comment.find(closer, level + 4) != comment.size() - closer.size())
            __builtin_trap();
        std::string back;
        if (!UncommentLuaText(comment, &back) || back != text)
            __builtin_trap();
    }
    return 0;
}
