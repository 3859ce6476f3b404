#include "agent/core/standin_requests.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

#include "agent/core/move_all.h"
#include "agent/core/packed_script.h"
#include "agent/core/screen_picture.h"
#include "agent/core/text_recognition.h"
#include "base/file_util.h"
#include "protocol/dev_command.h"
#include "protocol/frame.h"

namespace {

std::string_view Field(FrameReader& reader) {
    int length = 0;
    const uint8_t* bytes = reader.ReadField(&length);
    return bytes ? std::string_view(reinterpret_cast<const char*>(bytes), size_t(length))
                 : std::string_view();
}

} // namespace

std::string AnswerDictionaryTest(int command, const uint8_t* payload, size_t length,
                                 const std::string& screenPath, std::string* note) {
    FrameReader reader(payload, int(length));
    std::string_view parameters = Field(reader);
    std::string_view dictionary = Field(reader);
    BgrImage screen;
    std::string bytes, unreadable;
    if (!screenPath.empty() && ReadWholeFile(screenPath, &bytes))
        DecodePng(bytes, &screen, &unreadable);
    std::string().swap(bytes);
    std::string reply;
    if (command == DEV_CMD_FIND_STR)
        AnswerFindTextRequest(parameters, dictionary, screen.View(), &reply, note);
    else
        AnswerOcrRequest(parameters, dictionary, screen.View(), &reply, note);
    if (!unreadable.empty() && !note->empty())
        *note += "(" + screenPath + ": " + unreadable + ")";
    if (!note->empty())
        *note = "[stand-in] 字库测试: " + *note;
    return reply;
}

std::string DescribePreview(const uint8_t* payload, size_t length) {
    FrameReader reader(payload, int(length));
    Field(reader);
    std::string_view archive = Field(reader);
    std::map<std::string, std::string> files;
    std::string error;
    std::string line = "[stand-in] 收到界面预览";
    if (!UnpackArchive(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(), &files,
                       &error))
        return line + ", 但预览包无法读取: " + error;
    line += "(";
    bool first = true;
    for (const auto& [name, bytes] : files) {
        line += (first ? "" : ", ") + name + " " + std::to_string(bytes.size()) + " 字节";
        first = false;
    }
    return line + "); 替身设备没有屏幕, 不显示界面";
}

bool WriteRunFile(int runFolderFd, const std::string& name, const uint8_t* bytes, size_t length,
                  std::string* error) {
    if (unlinkat(runFolderFd, name.c_str(), 0) != 0 && errno != ENOENT) {
        *error = name + ": " + std::strerror(errno);
        return false;
    }
    int fd = openat(runFolderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
    bool ok = fd >= 0 && MoveAll(bytes, length, [fd](const uint8_t* at, size_t left) {
                  return write(fd, at, left);
              });
    if (!ok)
        *error = name + ": " + std::strerror(errno);
    if (fd >= 0)
        close(fd);
    return ok;
}

bool PlaceRunScreen(int runFolderFd, const std::string& screenPath, std::string* error) {
    if (screenPath.empty()) {
        if (unlinkat(runFolderFd, kRunScreenFile, 0) == 0 || errno == ENOENT)
            return true;
        *error = std::string(kRunScreenFile) + ": " + std::strerror(errno);
        return false;
    }
    std::string bytes;
    if (!ReadWholeFile(screenPath, &bytes)) {
        unlinkat(runFolderFd, kRunScreenFile, 0); // no picture of an earlier run stands in
        *error = screenPath + ": 无法读取";
        return false;
    }
    return WriteRunFile(runFolderFd, kRunScreenFile, reinterpret_cast<const uint8_t*>(bytes.data()),
                        bytes.size(), error);
}
