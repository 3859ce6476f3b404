#include "device/core/dev_client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/atomic_file.h"
#include "base/output_log.h"
#include "device/core/c_format.h"
#include "device/core/zmq_endpoint.h"
#include "protocol/frame.h"

namespace {
constexpr size_t kParameterLimit = 2048; // parameter texts of commands 7 and 8, NUL included
const char kReplyBroken[] = "设备的回复没有收到:连接中断,或回复超过64MB,已断开与设备的连接";

int FirstInt(const uint8_t* reply, int length) {
    if (!reply)
        return 0;
    FrameReader reader = ReplyPayloadReader(reply, length);
    int value = 0;
    return reader.ReadInt(&value) == 0 ? value : 0;
}

// A log text as the listener takes it, a C string: each NUL shown as the escape "\0" instead of
// ending the text there.
std::string ShowNulBytes(const std::string& text) {
    std::string shown;
    shown.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    return shown;
}

bool WriteWholeFile(const char* path, const uint8_t* bytes, int length) {
    return WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes),
                                                  size_t(length)));
}
} // namespace

DevClient::DevClient()
    : m_events(std::make_unique<EventQueue>([this](const DeviceEvent& e) { Deliver(e); })) {}

DevClient::~DevClient() {
    m_listener.store(nullptr);
    Close();
    m_events.reset();
}

void DevClient::Close() {
    // A connect gives up at once once the sockets are shut down; one that has not made its
    // sockets yet sees the closing mark and makes none.
    {
        std::lock_guard<std::mutex> hold(m_endpointLock);
        m_closing = true;
    }
    Disconnect();
    StopWatch();
    m_workers.JoinAll();
}

void DevClient::StartWatch() {
    {
        std::lock_guard<std::mutex> hold(m_watchLock);
        if (!m_watch.joinable() && !m_watchQuit) {
            try {
                m_watch = std::thread(&DevClient::WatchLink, this);
            } catch (const std::system_error&) {
                // No watch: a lost device is noticed by the next request, as without one.
            }
        }
    }
    m_watchChanged.notify_all();
}

void DevClient::StopWatch() {
    m_quitting.store(true);
    {
        std::lock_guard<std::mutex> hold(m_watchLock);
        m_watchQuit = true;
    }
    m_watchChanged.notify_all();
    if (m_watch.joinable())
        m_watch.join();
}

void DevClient::WatchLink() {
    std::unique_lock<std::mutex> hold(m_watchLock);
    while (!m_watchQuit) {
        if (!m_connected.load()) {
            m_watchChanged.wait(hold, [this] { return m_watchQuit || m_connected.load() != 0; });
            continue;
        }
        if (m_watchChanged.wait_for(hold, kLinkCheckInterval, [this] { return m_watchQuit; }))
            break;
        hold.unlock();
        CheckLink();
        hold.lock();
    }
}

void DevClient::CheckLink() {
    unsigned generation;
    {
        std::lock_guard<std::mutex> hold(m_endpointLock);
        if (m_closing || !m_connected.load() || !m_command || !m_event)
            return;
        // Both are read each time, so that what each socket reported is taken in.
        bool commandLost = m_command->LinkDownFor() >= kLinkGrace;
        bool eventLost = m_event->LinkDownFor() >= kLinkGrace;
        if (!commandLost && !eventLost)
            return;
        // As a disconnect: a request in flight fails at once, and is not reported by itself.
        generation = ++m_abortCount;
        m_command->ShutDown();
        m_event->ShutDown();
        m_connected.store(0);
    }
    bool ours;
    {
        std::lock_guard<std::recursive_mutex> connection(m_connectionLock);
        {
            std::lock_guard<std::mutex> hold(m_endpointLock);
            ours = m_abortCount == generation; // else a disconnect or connect came in between
        }
        if (ours)
            DestroyEndpoints();
    }
    // Through the delivery thread: after the lines that came before, and never into a listener
    // that has been taken back and drained.
    if (ours && m_listener.load()) {
        DeviceEvent lost;
        lost.kind = kLinkLostEvent;
        m_events->Push(std::move(lost), m_quitting);
    }
}

bool DevClient::StartWorker(std::function<void()> work) {
    return m_workers.Start(std::move(work));
}

int DevClient::StartConnect(const std::string& host, std::function<void(int connected)> done,
                            int cmdPort, int eventPort) {
    bool started = StartWorker([this, host, done = std::move(done), cmdPort, eventPort] {
        int result = Connect(host.c_str(), cmdPort, eventPort);
        if (done)
            done(result);
    });
    return started ? 0 : -1;
}

void DevClient::SetListener(CDevCallBack* listener) {
    m_listener.store(listener);
}

bool DevClient::ClearListener(CDevCallBack* listener) {
    CDevCallBack* expected = listener;
    return m_listener.compare_exchange_strong(expected, nullptr);
}

int DevClient::Connect(const char* host, int cmdPort, int eventPort) {
    Disconnect();
    int result = 0;
    {
        std::lock_guard<std::recursive_mutex> connection(m_connectionLock);
        if (m_command)
            return 0;
        unsigned generation;
        {
            std::lock_guard<std::mutex> hold(m_endpointLock);
            if (m_closing)
                return 0; // the client is going: no new sockets
            generation = m_abortCount;
        }
        m_connectingThread = std::this_thread::get_id();
        auto* command = new CZMQGet(cmdPort, CZMQGet::kRequestMode, host);
        {
            std::lock_guard<std::mutex> hold(m_endpointLock);
            m_command = command;
            if (m_abortCount != generation)
                command->ShutDown();
        }
        if (command->ok && CheckConnection() != 0 && m_command) {
            auto* event = new CZMQCallBack(eventPort, host, this);
            bool aborted;
            {
                std::lock_guard<std::mutex> hold(m_endpointLock);
                m_event = event;
                aborted = m_abortCount != generation;
            }
            if (event->ok && !aborted) {
                m_connected.store(1);
                result = 1;
                StartWatch();
            }
        }
        if (!result) {
            DestroyEndpoints();
            m_connected.store(0);
        }
        m_connectingThread = std::thread::id();
    }
    return result;
}

void DevClient::Disconnect() {
    // Sockets first: a request in flight fails at once and gives the connection lock back.
    ShutDownSockets();
    m_connected.store(0);
    std::lock_guard<std::recursive_mutex> connection(m_connectionLock);
    DestroyEndpoints();
    m_connected.store(0);
}

void DevClient::ShutDownSockets() {
    std::lock_guard<std::mutex> hold(m_endpointLock);
    ++m_abortCount;
    if (m_command)
        m_command->ShutDown();
    if (m_event)
        m_event->ShutDown();
}

void DevClient::DestroyEndpoints() {
    CZMQGet* command;
    CZMQCallBack* event;
    {
        std::lock_guard<std::mutex> hold(m_endpointLock);
        command = m_command;
        event = m_event;
        m_command = nullptr;
        m_event = nullptr;
    }
    delete event; // waits for its serving thread, which never waits for anything held here
    delete command;
}

void DevClient::DropConnection() {
    m_connected.store(0);
    DestroyEndpoints();
}

void DevClient::NotifyLost() {
    if (CDevCallBack* listener = m_listener.load())
        listener->OnDisconnect();
}

std::unique_ptr<uint8_t[]> DevClient::Request(int command, const uint8_t* payload, int length,
                                              int* replyLength) {
    std::vector<uint8_t> request;
    request.reserve(size_t(length > 0 ? length : 0) + 1);
    request.push_back(uint8_t(command));
    if (payload && length > 0)
        request.insert(request.end(), payload, payload + length);
    return RequestBuilt(request, replyLength);
}

std::unique_ptr<uint8_t[]> DevClient::RequestBuilt(std::vector<uint8_t>& request,
                                                   int* replyLength) {
    int length = 0;
    std::unique_ptr<uint8_t[]> reply;
    bool lost = false, broken = false;
    {
        std::lock_guard<std::recursive_mutex> connection(m_connectionLock);
        std::lock_guard<std::recursive_mutex> hold(m_requestLock);
        if (m_command && m_command->ok) {
            reply = m_command->Request(int(request.size()), request.data(), &length);
            if (!reply && !m_command->IsShutDown()) {
                broken = m_command->lastFailure == CZMQGet::Failure::kLinkBroken;
                DropConnection();
                // A check that fails while connecting fails the connect, which its caller
                // reports: the device was never connected, so it is not lost either.
                lost = m_connectingThread != std::this_thread::get_id();
            }
        }
    }
    if (broken)
        PrintToLog("%s", kReplyBroken);
    if (lost)
        NotifyLost();
    if (replyLength)
        *replyLength = length;
    return reply;
}

int DevClient::FirstFieldInt(std::vector<uint8_t>& request) {
    int length = 0;
    auto reply = RequestBuilt(request, &length);
    return FirstInt(reply.get(), length);
}

int DevClient::CheckConnection() {
    std::vector<uint8_t> request{uint8_t(DEV_CMD_CHECK)};
    return FirstFieldInt(request);
}

int DevClient::StopScript() {
    std::vector<uint8_t> request{uint8_t(DEV_CMD_STOP_SCRIPT)};
    return FirstFieldInt(request);
}

int DevClient::CaptureScreen(const char* targetPath) {
    std::vector<uint8_t> request{uint8_t(DEV_CMD_SNAPSHOT)};
    int length = 0;
    auto reply = RequestBuilt(request, &length);
    if (!reply)
        return 0;
    FrameReader reader = ReplyPayloadReader(reply.get(), length);
    int size = 0;
    if (const uint8_t* image = reader.ReadField(&size); image && targetPath)
        WriteWholeFile(targetPath, image, size);
    return 1;
}

std::unique_ptr<uint8_t[]> DevClient::SendPayload(int command, const char* text,
                                                  const char* filePath, int* replyLength) {
    *replyLength = 0;
    if (!text || !*text || !filePath)
        return nullptr;
    std::error_code error;
    auto fileSize = std::filesystem::file_size(filePath, error);
    size_t textLength = std::strlen(text);
    RequestBuilder builder(command, error ? 0 : 12 + textLength + size_t(fileSize));
    builder.StartPayload();
    builder.AddField(text, textLength);
    if (!builder.AddFileField(filePath, false))
        return nullptr; // missing, unreadable or empty: nothing is sent
    return RequestBuilt(builder.bytes(), replyLength);
}

int DevClient::SendFile(int command, const char* text, const char* filePath) {
    int length = 0;
    auto reply = SendPayload(command, text, filePath, &length);
    return FirstInt(reply.get(), length);
}

char* DevClient::RequestText(int command, const char* text, const char* filePath) {
    int length = 0;
    auto reply = SendPayload(command, text, filePath, &length);
    if (!reply)
        return nullptr;
    FrameReader reader = ReplyPayloadReader(reply.get(), length);
    int size = 0;
    const uint8_t* field = reader.ReadField(&size);
    if (!field)
        return nullptr;
    auto* copy = static_cast<char*>(std::malloc(size_t(size) + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, field, size_t(size));
    copy[size] = '\0';
    return copy;
}

char* DevClient::TestOcr(int x1, int y1, int x2, int y2, const char* colour, const char* dictPath,
                         double similarity) {
    std::string parameter;
    if (!FormatCLocale(&parameter, kParameterLimit, "%d,%d,%d,%d,%s,%f", x1, y1, x2, y2,
                       colour ? colour : "", similarity))
        return nullptr; // a cut parameter text would ask the device something else
    return RequestText(DEV_CMD_OCR, parameter.c_str(), dictPath);
}

int DevClient::TestFindStr(int x1, int y1, int x2, int y2, const char* text, const char* colour,
                           const char* dictPath, double similarity, int* x, int* y) {
    *x = -1;
    *y = -1;
    int result = -1;
    std::string parameter;
    if (!FormatCLocale(&parameter, kParameterLimit, "%d,%d,%d,%d,%s,%s,%f", x1, y1, x2, y2,
                       text ? text : "", colour ? colour : "", similarity))
        return result;
    if (char* reply = RequestText(DEV_CMD_FIND_STR, parameter.c_str(), dictPath)) {
        std::sscanf(reply, "%d,%d,%d", x, y, &result);
        std::free(reply);
    }
    return result;
}

void DevClient::OnDeviceMessage(const uint8_t* message, int length, const CZMQGet* from) {
    DeviceEvent event;
    if (m_listener.load() && ParseDeviceMessage(message, length, &event))
        m_events->Push(std::move(event), from->ShutDownFlag());
}

void DevClient::DrainEvents() {
    m_events->Drain();
}

void DevClient::Deliver(const DeviceEvent& event) {
    CDevCallBack* listener = m_listener.load();
    if (!listener)
        return;
    if (event.kind == DEV_MSG_LOG) {
        // The file is a path and ends at a NUL; the text is shown whole.
        if (event.text.find('\0') == std::string::npos)
            listener->Log(event.line, event.file.c_str(), event.text.c_str());
        else
            listener->Log(event.line, event.file.c_str(), ShowNulBytes(event.text).c_str());
    } else if (event.kind == kLinkLostEvent) {
        listener->OnDisconnect();
    } else {
        listener->OnScriptEnd();
    }
}
