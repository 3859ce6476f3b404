#include "app/command_prompts.h"

#include "platform/command_ids.h"

namespace {

struct Prompt {
    int id;
    const char* text;
};

constexpr Prompt kPrompts[] = {
    {ID_NEW_PROJECT, "新建项目\n新建项目"},
    {ID_OPEN_PROJECT, "打开项目\n打开项目"},
    {ID_FILE_SAVE, "保存活动文档\n保存"},
    {ID_SAVE_ALL, "保存所有活动文档\n保存所有"},
    {ID_FILE_CLOSE, "关闭活动文档\n关闭"},
    {ID_FILE_PRINT, "打印活动文档\n打印"},
    {ID_APP_EXIT, "退出应用程序；提示保存文档\n退出"},
    {ID_EDIT_REDO, "重做上次撤消的操作\n重做"},
    {ID_EDIT_UNDO, "撤消上次操作\n撤消"},
    {ID_EDIT_CUT, "剪切所选内容，并将其放到剪贴板上\n剪切"},
    {ID_EDIT_COPY, "复制所选内容，将其放入剪贴板\n复制"},
    {ID_EDIT_PASTE, "插入剪贴板内容\n粘贴"},
    {ID_VIEW_TOOLBAR, "显示或隐藏工具栏和停靠窗口\n切换工具栏"},
    {ID_VIEW_STATUS_BAR, "显示或隐藏状态栏\n切换状态栏"},
    {ID_VIEW_CUSTOMIZE, "自定义工具栏和命令\n自定义"},
    {ID_WINDOW_MANAGER, "管理当前打开的窗口\n窗口"},
    {ID_VIEW_APPLOOK_WIN_2000, "使用 Windows 2000 外观\nWindows 2000"},
    {ID_VIEW_APPLOOK_OFF_XP, "使用 Office XP 外观\nOffice XP"},
    {ID_VIEW_APPLOOK_WIN_XP, "使用 Windows XP 外观\nWindows XP"},
    {ID_VIEW_APPLOOK_OFF_2003, "使用 Office 2003 外观\nOffice 2003"},
    {ID_VIEW_APPLOOK_VS_2005, "使用 Visual Studio.NET 2005 外观\nVisual Studio.NET 2005"},
    {ID_VIEW_APPLOOK_OFF_2007_BLUE, "使用 Office 2007 蓝色样式外观\n蓝色样式"},
    {ID_VIEW_APPLOOK_OFF_2007_BLACK, "使用 Office 2007 黑色样式外观\n黑色样式"},
    {ID_VIEW_APPLOOK_OFF_2007_SILVER, "使用 Office 2007 银色样式外观\n银色样式"},
    {ID_VIEW_APPLOOK_OFF_2007_AQUA, "使用 Office 2007 水绿色样式外观\n水绿色样式"},
    {ID_RESET_LAYOUT, "恢复窗口的初始布局并重新启动\n恢复初始布局"},
    {ID_RUN_SCRIPT, "运行脚本\n运行"},
    {ID_STOP_SCRIPT, "停止脚本\n停止"},
    {ID_PUBLISH_SCRIPT, "发布脚本\n发布"},
    {ID_DEVICE_SNAPSHOT, "设备截图\n截图"},
    {ID_CONNECT_DEVICE, "搜索并连接设备\n连接设备"},
    {ID_DISCONNECT_DEVICE, "断开与设备的连接\n断开设备"},
    {ID_DONATE, "捐助作者"},
    {ID_APP_ABOUT, "显示程序信息、版本号和版权\n关于"},
    {ID_HELP_FINDER, "显示帮助\n帮助"},
};

} // namespace

std::string CommandPrompt(int windowsId) {
    for (const Prompt& prompt : kPrompts)
        if (prompt.id == windowsId)
            return prompt.text;
    return std::string();
}

std::string CommandStatusText(int windowsId) {
    std::string prompt = CommandPrompt(windowsId);
    return prompt.substr(0, prompt.find('\n'));
}

std::string CommandToolTip(int windowsId) {
    std::string prompt = CommandPrompt(windowsId);
    size_t cut = prompt.find('\n');
    return cut == std::string::npos ? prompt : prompt.substr(cut + 1);
}
