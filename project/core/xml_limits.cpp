#include "project/core/xml_limits.h"

#include "project/core/project_io.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// Byte-order marks and the NUL bytes of 16-bit text: the project code reads GBK or UTF-8 only.
bool LooksLikeUtf16(std::string_view bytes) {
    if (bytes.size() < 2)
        return false;
    auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))
        return true;
    return (at(0) == '<' && at(1) == 0) || (at(0) == 0 && at(1) == '<');
}

} // namespace

std::string XmlSizeText(std::uint64_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + "MB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + "KB";
    return std::to_string(bytes) + "字节";
}

std::string XmlLimitBreach(std::string_view b, const XmlLimits& limits) {
    if (b.size() > limits.maxBytes)
        return "超过" + XmlSizeText(limits.maxBytes);
    const size_t n = b.size();
    size_t i = 0;
    int depth = 0;
    long long nodes = 0;
    auto skipPast = [&](std::string_view end) {
        size_t at = b.find(end, i);
        i = at == std::string_view::npos ? n : at + end.size();
    };
    while (i < n) {
        size_t open = b.find('<', i);
        if (open == std::string_view::npos || open + 1 >= n)
            break;
        i = open + 1;
        if (b.compare(i, 3, "!--") == 0) {
            i += 3;
            skipPast("-->");
            continue;
        }
        if (b.compare(i, 8, "![CDATA[") == 0) {
            i += 8;
            skipPast("]]>");
            continue;
        }
        if (b[i] == '?') {
            skipPast("?>");
            continue;
        }
        if (b[i] == '!') {
            skipPast(">");
            continue;
        }
        if (b[i] == '/') {
            if (depth > 0)
                --depth;
            skipPast(">");
            continue;
        }
        // A start tag: every "=" outside quotes begins an attribute's value.
        int attributes = 0;
        char quote = 0;
        bool closed = false, empty = false;
        for (; i < n; ++i) {
            char c = b[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                if (++attributes > limits.maxAttributesPerElement)
                    return "元素的属性超过" + std::to_string(limits.maxAttributesPerElement) + "个";
            } else if (c == '>') {
                empty = b[i - 1] == '/';
                closed = true;
                ++i;
                break;
            }
        }
        nodes += 1 + attributes;
        if (nodes > limits.maxNodes)
            return "元素和属性超过" + std::to_string(limits.maxNodes) + "个";
        if (!closed)
            break;
        if (!empty && ++depth > limits.maxDepth)
            return "元素嵌套超过" + std::to_string(limits.maxDepth) + "层";
    }
    return std::string();
}

bool ReadXmlFile(const std::string& path, const XmlLimits& limits, std::string* bytes,
                 std::string* problem) {
    auto fail = [problem](std::string text) {
        if (problem)
            *problem = std::move(text);
        return false;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return fail(errno == ENOENT ? "文件不存在"
                                    : std::string("无法打开(") + std::strerror(errno) + ")");
    if (S_ISDIR(st.st_mode))
        return fail("是文件夹,不是文件");
    if (!S_ISREG(st.st_mode))
        return fail("不是普通文件");
    if (static_cast<std::uint64_t>(st.st_size) > limits.maxBytes)
        return fail("超过" + XmlSizeText(limits.maxBytes));
    std::string data;
    errno = 0;
    if (!ReadRegularFile(path, &data, limits.maxBytes))
        return fail(std::string("读取失败(") + std::strerror(errno ? errno : EIO) + ")");
    if (LooksLikeUtf16(data))
        return fail("是UTF-16编码,请存为GBK或UTF-8");
    std::string breach = XmlLimitBreach(data, limits);
    if (!breach.empty())
        return fail(breach);
    *bytes = std::move(data);
    return true;
}
