#pragma once

// The device as a window reaches it, handed to the window by its creator (IShell::Device()).
// A request blocks on the device, so it runs on a worker of the device services, which joins it
// when they go (cutting the request short first). The reply is handed to `done` on that worker:
// a window passes it on to its own thread (OnWindowThread, platform/window_message.h).

#include <functional>
#include <string>

class DevClient;

struct DeviceReply {
    bool answered = false; // false: no link, no reply, a lost device or the services closing
    std::string text;      // the reply's first field; empty when it has none
};

class IDeviceLink {
public:
    virtual ~IDeviceLink() = default;

    virtual bool IsConnected() const = 0;
    // Sends `command` with the text `payload` as its one field and calls done(reply) on the
    // worker. False when no worker could start; done is then not called.
    virtual bool StartRequest(int command, std::string payload,
                              std::function<void(DeviceReply reply)> done) = 0;
    // Runs work(client) on such a worker: requests with an encoding of their own (screenshots,
    // the font tests). False when it could not start.
    virtual bool StartWork(std::function<void(DevClient& client)> work) = 0;
    // Shows a layout on the device: -1 without a layout, 1 while a preview is under way, 0 when
    // one was started.
    virtual int PreviewUi(const std::string& layout, const std::string& resources) = 0;
};
