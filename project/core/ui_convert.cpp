#include "project/core/ui_convert.h"

#include "base/output_log.h"
#include "editor/core/script_encoding.h"
#include "project/core/xml_limits.h"

#include <tinyxml2.h>

#include <cstring>

namespace {

struct NamePair {
    const char* from;
    const char* to;
};

constexpr const char* kLinearLayout = "LinearLayout";

constexpr NamePair kElements[] = {
    {"窗口", "Window"},          {"输入框", "EditText"},      {"文本框", "TextView"},
    {"下拉框", "ComboBox"},      {"多选框", "CheckBoxGroup"}, {"单选框", "RadioGroup"},
    {"垂直布局", kLinearLayout}, {"水平布局", kLinearLayout}, {"标签页", "Page"},
    {"选项", "Option"},          {"按钮", "Button"},
};

// Attributes whose value passes unchanged.
constexpr NamePair kAttributes[] = {
    {"是否可用", "enable"},
    {"显示类型", "showtype"},
    {"输入类型", "inputtype"},
    {"显示确认按钮", "showconfirm"},
    {"显示标题栏", "showtitlebar"},
    {"宽度", "width"},
    {"高度", "height"},
    {"文字大小", "textsize"},
    {"标签头高度", "tagheader"},
    {"配置文件", "config"},
    {"标签头背景", "tagbackground"},
    {"标签头字体大小", "tagtextsize"},
    {"标签头选中字体颜色", "tagcheckedcolor"},
    {"标签头字体默认颜色", "tagnormalcolor"},
    {"背景", "background"},
    {"边距", "margin"},
    {"内边距", "padding"},
    {"标题", "title"},
    {"文本", "text"},
    {"文字颜色", "textcolor"},
    {"id", "id"},
};

constexpr NamePair kAlignments[] = {
    {"左对齐", "left"},
    {"右对齐", "right"},
    {"上对齐", "top"},
    {"下对齐", "bottom"},
    {"居中", "center"},
    {"垂直居中", "center_vertical"},
    {"水平居中", "center_horizontal"},
};

template <std::size_t N> const char* Lookup(const NamePair (&table)[N], const char* name) {
    for (const NamePair& pair : table)
        if (std::strcmp(pair.from, name) == 0)
            return pair.to;
    return nullptr;
}

std::string ConvertAlignment(const char* value) {
    std::string result;
    std::string piece;
    auto flush = [&] {
        if (piece.empty())
            return;
        const char* mapped = Lookup(kAlignments, piece.c_str());
        if (!result.empty())
            result += '|';
        result += mapped ? mapped : piece;
        piece.clear();
    };
    for (const char* p = value; *p; ++p) {
        if (*p == '|')
            flush();
        else
            piece += *p;
    }
    flush();
    return result.empty() ? "left|top" : result;
}

// Device attribute name for a ".ui" attribute on an element of the given device name; nullptr
// drops the attribute.
const char* DeviceAttribute(const char* name, const char* element) {
    if (std::strcmp(name, "默认值") == 0) {
        bool text = !std::strcmp(element, "EditText") || !std::strcmp(element, "TextView");
        return text ? "text" : "select";
    }
    if (std::strcmp(name, "方向") == 0) {
        bool group = !std::strcmp(element, "CheckBoxGroup") || !std::strcmp(element, "RadioGroup");
        return group ? "orientation" : nullptr;
    }
    if (std::strcmp(name, "对齐") == 0)
        return "align";
    return Lookup(kAttributes, name);
}

// Values are escaped where the device's XML reader would otherwise misread them; plain values
// come out as written.
void AppendValue(std::string* text, const std::string& value) {
    for (char c : value) {
        switch (c) {
        case '&':
            *text += "&amp;";
            break;
        case '<':
            *text += "&lt;";
            break;
        case '"':
            *text += "&quot;";
            break;
        default:
            *text += c;
        }
    }
}

} // namespace

void ConvertUiLayout(const tinyxml2::XMLElement* element, std::string* text) {
    const char* source = element->Name();
    const char* mapped = Lookup(kElements, source);
    const char* name = mapped ? mapped : source;
    *text += '<';
    *text += name;
    if (std::strcmp(name, kLinearLayout) == 0)
        *text += std::strcmp(source, "垂直布局") == 0 ? " orientation=\"1\"" : " orientation=\"0\"";
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* attribute = DeviceAttribute(a->Name(), name);
        if (!attribute)
            continue;
        *text += ' ';
        *text += attribute;
        *text += "=\"";
        bool align = std::strcmp(a->Name(), "对齐") == 0;
        AppendValue(text, align ? ConvertAlignment(a->Value()) : a->Value());
        *text += '"';
    }
    const tinyxml2::XMLElement* child = element->FirstChildElement();
    if (!child) {
        *text += "/>";
        return;
    }
    *text += '>';
    for (; child; child = child->NextSiblingElement())
        ConvertUiLayout(child, text);
    *text += "</";
    *text += name;
    *text += '>';
}

namespace {

// ConvertUiFileChecked with the reason alone; *noElement for a document without an element.
bool Convert(const std::string& path, std::string* text, std::string* reason, bool* noElement) {
    *noElement = false;
    std::string bytes;
    if (!ReadXmlFile(path, kLayoutFileLimits, &bytes, reason))
        return false;
    if (bytes.empty()) {
        *reason = "是空文件";
        return false;
    }
    // GBK on disk unless the file is UTF-8 (decided as for scripts and the editor).
    std::string source;
    EncodingFault fault;
    if (!ScriptTextAsUtf8Checked(bytes, &source, &fault)) {
        *reason = DescribeEncodingFault(fault);
        return false;
    }
    tinyxml2::XMLDocument document;
    if (document.Parse(source.data(), source.size()) != tinyxml2::XML_SUCCESS) {
        int line = document.ErrorLineNum();
        *reason = line > 0 ? "第" + std::to_string(line) + "行有误" : "不是有效的XML";
        return false;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement();
    if (!root) {
        *noElement = true;
        *reason = "没有元素";
        return false;
    }
    ConvertUiLayout(root, text);
    return true;
}

std::string Problem(const std::string& path, const std::string& reason) {
    return "界面布局Xml解析失败,布局错误:" + path + "(" + reason + ")";
}

} // namespace

bool ConvertUiFileChecked(const std::string& path, std::string* text, std::string* problem) {
    std::string reason;
    bool noElement = false;
    if (Convert(path, text, &reason, &noElement))
        return true;
    if (problem)
        *problem = Problem(path, reason);
    return false;
}

void ConvertUiFile(const std::string& path, std::string* text) {
    std::string reason;
    bool noElement = false;
    if (!Convert(path, text, &reason, &noElement) && !noElement)
        PrintToOutput(1, "%s", Problem(path, reason).c_str());
}
