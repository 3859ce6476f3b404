#include "project/core/ui_convert.h"

#include "base/gbk.h"
#include "base/output_log.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// Collects the output pane's lines while alive.
class OutputCapture {
public:
    OutputCapture() {
        SetOutputSink({[this](const OutputRecord& r) { records.push_back(r); }, nullptr});
    }
    ~OutputCapture() { SetOutputSink({}); }
    std::vector<OutputRecord> records;
};

// Converts a layout written here in UTF-8 and stored as GBK, as on disk.
std::string Convert(const TempDir& dir, const std::string& utf8Layout) {
    WriteFileBytes(dir / "l.ui", Utf8ToGbk(utf8Layout));
    std::string text;
    ConvertUiFile((dir / "l.ui").string(), &text);
    return text;
}

} // namespace

TEST(UiConvertTest, MapsElementsAndAttributes) {
    struct Case {
        const char* layout;
        const char* device;
    };
    const Case cases[] = {
        {"<窗口/>", "<Window/>"},
        {"<窗口 标题=\"设置\"><标签页 标题=\"一\"/></窗口>",
         "<Window title=\"设置\"><Page title=\"一\"/></Window>"},
        {"<水平布局 对齐=\"居中|上对齐\"/>",
         "<LinearLayout orientation=\"0\" align=\"center|top\"/>"},
        {"<垂直布局 宽度=\"10\" 高度=\"20\"/>",
         "<LinearLayout orientation=\"1\" width=\"10\" height=\"20\"/>"},
        {"<LinearLayout/>", "<LinearLayout orientation=\"0\"/>"},
        {"<按钮 对齐=\"\"/>", "<Button align=\"left|top\"/>"},
        {"<按钮 对齐=\"||\"/>", "<Button align=\"left|top\"/>"},
        {"<按钮 对齐=\"|垂直居中||斜对齐|水平居中\"/>",
         "<Button align=\"center_vertical|斜对齐|center_horizontal\"/>"},
        {"<输入框 默认值=\"a\"/>", "<EditText text=\"a\"/>"},
        {"<文本框 默认值=\"a\"/>", "<TextView text=\"a\"/>"},
        {"<下拉框 默认值=\"2\"/>", "<ComboBox select=\"2\"/>"},
        {"<多选框 默认值=\"0#1\" 方向=\"1\"/>",
         "<CheckBoxGroup select=\"0#1\" orientation=\"1\"/>"},
        {"<单选框 方向=\"0\"><选项 文本=\"甲\"/><选项 文本=\"乙\"/></单选框>",
         "<RadioGroup orientation=\"0\"><Option text=\"甲\"/><Option text=\"乙\"/></RadioGroup>"},
        {"<按钮 方向=\"1\" 颜色=\"红\" id=\"ok\" 文本=\"确定\"/>",
         "<Button id=\"ok\" text=\"确定\"/>"},
        {"<自定义 是否可用=\"true\"/>", "<自定义 enable=\"true\"/>"},
        {"<?xml version=\"1.0\"?><!-- c --><窗口>text<按钮/>more</窗口>",
         "<Window><Button/></Window>"},
        {"<窗口 显示类型=\"1\" 输入类型=\"2\" 显示确认按钮=\"3\" 显示标题栏=\"4\" 文字大小=\"5\" "
         "标签头高度=\"6\" 配置文件=\"7\" 标签头背景=\"8\" 标签头字体大小=\"9\" "
         "标签头选中字体颜色=\"10\" 标签头字体默认颜色=\"11\" 背景=\"12\" 边距=\"13\" "
         "内边距=\"14\" 文字颜色=\"15\"/>",
         "<Window showtype=\"1\" inputtype=\"2\" showconfirm=\"3\" showtitlebar=\"4\" "
         "textsize=\"5\" tagheader=\"6\" config=\"7\" tagbackground=\"8\" tagtextsize=\"9\" "
         "tagcheckedcolor=\"10\" tagnormalcolor=\"11\" background=\"12\" margin=\"13\" "
         "padding=\"14\" textcolor=\"15\"/>"},
        // Characters the device's XML reader would misread stay escaped.
        {"<文本框 文本=\"a &amp; b &lt;c&gt; &quot;d&quot;\"/>",
         "<TextView text=\"a &amp; b &lt;c> &quot;d&quot;\"/>"},
    };
    TempDir dir;
    OutputCapture output;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(Convert(dir, c.layout), c.device);
    }
    EXPECT_TRUE(output.records.empty());
}

TEST(UiConvertTest, UnreadableLayoutsLogAndLeaveTheTextAlone) {
    TempDir dir;
    std::string attributes, nested;
    for (int i = 0; i < 257; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    for (int i = 0; i < 65; ++i)
        nested = "<垂直布局>" + nested + "</垂直布局>";
    struct Case {
        const char* name;
        std::string bytes;  // empty name: no file at all
        const char* reason; // null: no message
        bool raw = false;   // bytes written as they are, not converted to GBK
    };
    const Case cases[] = {
        {"malformed", "<窗口>\n<按钮></窗口>", "第2行有误"},
        {"empty", "", "是空文件"},
        {"missing", "", "文件不存在"},
        {"folder", "", "是文件夹,不是文件"},
        {"attributes", "<窗口" + attributes + "/>", "元素的属性超过256个"},
        {"deep", "<窗口>" + nested + "</窗口>", "元素嵌套超过64层"},
        {"no element", "<!-- only a comment -->", nullptr},
        {"latin-1", "<a>\n<b t=\"caf\xE9\"/></a>",
         "既不是UTF-8也不是GBK编码(第2行有无法识别的字节0xE9),请存为GBK或UTF-8", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputCapture output;
        std::string path = (dir / c.name).string();
        if (std::string(c.name) == "folder")
            std::filesystem::create_directories(path);
        else if (std::string(c.name) != "missing")
            WriteFileBytes(path, c.raw ? c.bytes : Utf8ToGbk(c.bytes));
        std::string text = "kept", problem;
        EXPECT_FALSE(ConvertUiFileChecked(path, &text, &problem));
        ConvertUiFile(path, &text);
        EXPECT_EQ(text, "kept");
        const std::string message =
            "界面布局Xml解析失败,布局错误:" + path + "(" + (c.reason ? c.reason : "没有元素") + ")";
        EXPECT_EQ(problem, message);
        if (c.reason) {
            ASSERT_EQ(output.records.size(), 1u);
            EXPECT_EQ(output.records[0].text, message);
            EXPECT_EQ(output.records[0].showLog, 1);
        } else {
            EXPECT_TRUE(output.records.empty());
        }
    }
}

TEST(UiConvertTest, AppendsToTheText) {
    TempDir dir;
    WriteFileBytes(dir / "a.ui", "\xEF\xBB\xBF<窗口/>"); // UTF-8 with a byte-order mark
    std::string text = "x";
    ConvertUiFile((dir / "a.ui").string(), &text);
    EXPECT_EQ(text, "x<Window/>");
}
