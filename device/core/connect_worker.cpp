#include "device/core/connect_worker.h"

#include "device/core/thread_start.h"

namespace {
struct ConnectJob {
    std::string host;
    int cmdPort;
    int eventPort;
    std::function<void(int)> done;
};

int ConnectThreadProc(void* argument) {
    std::unique_ptr<ConnectJob> job(static_cast<ConnectJob*>(argument));
    int result = DevClient::Instance()->Connect(job->host.c_str(), job->cmdPort, job->eventPort);
    if (job->done)
        job->done(result);
    return 0;
}
} // namespace

int StartConnect(const std::string& host, std::function<void(int connected)> done, int cmdPort,
                 int eventPort) {
    auto* job = new ConnectJob{host, cmdPort, eventPort, std::move(done)};
    std::thread::id id;
    if (StartThread(&id, ConnectThreadProc, job) != 0) {
        delete job;
        return -1;
    }
    return 0;
}
