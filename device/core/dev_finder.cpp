#include "device/core/dev_finder.h"

DevFinder::DevFinder(std::unique_ptr<SsdpConfig> config) : m_config(std::move(config)) {
    if (m_config) {
        m_config->found = [this](const char* ip, const char* data) {
            AddDevice(ip ? ip : "", data ? data : "");
        };
    }
}

DevFinder::~DevFinder() {
    std::lock_guard<std::mutex> guard(m_stateLock);
    if (m_engine != nullptr) {
        SsdpStop(m_engine);
        m_engine = nullptr;
    }
}

void DevFinder::Start() {
    std::lock_guard<std::mutex> guard(m_stateLock);
    if (!m_config || m_engine != nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> mapGuard(m_devicesLock);
        m_devices.clear();
    }
    m_engine = SsdpStart(m_config.get());
}

void DevFinder::StopAndCollect(std::vector<DevInfo>* list) {
    std::lock_guard<std::mutex> guard(m_stateLock);
    if (m_engine == nullptr) {
        return;
    }
    SsdpStop(m_engine);
    m_engine = nullptr;
    std::lock_guard<std::mutex> mapGuard(m_devicesLock);
    for (const auto& entry : m_devices) {
        list->push_back(entry.second);
    }
}

bool DevFinder::IsRunning() {
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_engine != nullptr;
}

void DevFinder::AddDevice(const std::string& ip, const std::string& name) {
    std::lock_guard<std::mutex> guard(m_devicesLock);
    DevInfo& device = m_devices[ip];
    device.ip = ip;
    device.name = name;
}
