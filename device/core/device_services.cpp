#include "device/core/device_services.h"

#include "protocol/frame.h"

DeviceServices::DeviceServices(AdbOptions adb, std::unique_ptr<SsdpConfig> discovery,
                               PackFunctions packing)
    : m_client(std::make_unique<DevClient>()),
      m_scripts(std::make_unique<ScriptMgr>(*m_client, packing)),
      m_adb(std::make_unique<AdbMgr>(std::move(adb))),
      m_finder(std::make_unique<DevFinder>(
          discovery ? std::move(discovery) : std::unique_ptr<SsdpConfig>(SsdpNewConfig()))) {}

DeviceServices::~DeviceServices() {
    // The link down first: a connect, run or stop waiting on the device fails at once. The
    // client's workers (a device search's connect steps) use the adb driver: joined before it.
    m_client->Close();
    m_finder.reset();
    m_adb.reset();
    m_scripts.reset();
    m_client.reset();
}

bool DeviceServices::IsDeviceConnected() const {
    return m_client->IsConnected();
}

bool DeviceServices::IsScriptRunning() const {
    return m_scripts->IsRunning();
}

bool DeviceServices::MayScriptRun() const {
    return m_scripts->MayBeRunning();
}

std::string DeviceServices::LastRunProject() const {
    return m_scripts->GetScriptPath();
}

int DeviceServices::StartScriptRun(IScriptEvent* listener, const std::string& projectFile) {
    return m_scripts->RunScript(listener, projectFile.c_str());
}

void DeviceServices::StartScriptStop() {
    m_scripts->StartStop();
}

void DeviceServices::DisconnectDevice() {
    m_client->Disconnect();
    m_scripts->ForgetRun();
}

bool DeviceServices::IsConnected() const {
    return m_client->IsConnected();
}

namespace {

DeviceReply SendTextRequest(DevClient& client, int command, const std::string& payload) {
    DeviceReply reply;
    if (!client.IsConnected())
        return reply;
    RequestBuilder builder(command, 12 + payload.size());
    builder.StartPayload();
    builder.AddText(payload);
    int length = 0;
    auto bytes = client.RequestBuilt(builder.bytes(), &length);
    if (!bytes)
        return reply;
    reply.answered = true;
    FrameReader reader = ReplyPayloadReader(bytes.get(), length);
    int size = 0;
    if (const uint8_t* field = reader.ReadField(&size))
        reply.text.assign(reinterpret_cast<const char*>(field), size_t(size));
    return reply;
}

} // namespace

bool DeviceServices::StartRequest(int command, std::string payload,
                                  std::function<void(DeviceReply reply)> done) {
    DevClient* client = m_client.get();
    return client->StartWorker(
        [client, command, payload = std::move(payload), done = std::move(done)] {
            DeviceReply reply = SendTextRequest(*client, command, payload);
            if (done)
                done(std::move(reply));
        });
}

bool DeviceServices::StartWork(std::function<void(DevClient& client)> work) {
    DevClient* client = m_client.get();
    return client->StartWorker([client, work = std::move(work)] { work(*client); });
}

int DeviceServices::PreviewUi(const std::string& layout, const std::string& resources) {
    return m_scripts->PreviewUi(layout.c_str(), resources.c_str());
}
