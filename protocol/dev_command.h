#pragma once

// The device's command channel as both ends know it: the ports, the command bytes the IDE sends
// and the numbers of the messages the device sends back. Commands and messages share one number
// space on the wire; a number a device has learnt is kept forever.

// The device listens for commands on the first port and sends its messages from the second.
constexpr int DEV_CMD_PORT = 10081;
constexpr int DEV_EVENT_PORT = 10082;

enum DevCommand {
    DEV_CMD_CHECK = 0,
    DEV_CMD_SNAPSHOT = 1,
    DEV_CMD_RUN_SCRIPT = 2,
    DEV_CMD_STOP_SCRIPT = 3,
    DEV_CMD_PREVIEW_UI = 4,
    DEV_CMD_OCR = 7,
    DEV_CMD_FIND_STR = 8,
};

enum DevMessage {
    DEV_MSG_LOG = 5,
    DEV_MSG_SCRIPT_END = 6,
};

// The reason a device gives in its log line when it refuses a run because another script runs
// ("设备拒绝运行 <name>: <reason>").
constexpr char kScriptBusyReason[] = "另一个脚本正在运行";
