#include "device/core/dev_finder.h"

DevFinder* DevFinder::Instance() {
    static DevFinder* instance = new DevFinder(std::unique_ptr<SsdpConfig>(SsdpNewConfig()));
    return instance;
}

DevFinder::DevFinder(std::unique_ptr<SsdpConfig> config) : config_(std::move(config)) {
    if (config_) {
        config_->found = [this](const char* ip, const char* data) {
            AddDevice(ip ? ip : "", data ? data : "");
        };
    }
}

DevFinder::~DevFinder() {
    std::lock_guard<std::mutex> guard(stateLock_);
    if (engine_ != nullptr) {
        SsdpStop(engine_);
        engine_ = nullptr;
    }
}

void DevFinder::Start() {
    std::lock_guard<std::mutex> guard(stateLock_);
    if (!config_ || engine_ != nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> mapGuard(mapLock_);
        devices_.clear();
    }
    engine_ = SsdpStart(config_.get());
}

void DevFinder::StopAndCollect(std::vector<DevInfo>* list) {
    std::lock_guard<std::mutex> guard(stateLock_);
    if (engine_ == nullptr) {
        return;
    }
    SsdpStop(engine_);
    engine_ = nullptr;
    std::lock_guard<std::mutex> mapGuard(mapLock_);
    for (const auto& entry : devices_) {
        list->push_back(entry.second);
    }
}

bool DevFinder::IsRunning() {
    std::lock_guard<std::mutex> guard(stateLock_);
    return engine_ != nullptr;
}

void DevFinder::OnDeviceFound(const char* ip, const char* data) {
    Instance()->AddDevice(ip ? ip : "", data ? data : "");
}

void DevFinder::AddDevice(const std::string& ip, const std::string& name) {
    std::lock_guard<std::mutex> guard(mapLock_);
    DevInfo& device = devices_[ip];
    device.ip = ip;
    device.name = name;
}
