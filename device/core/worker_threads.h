#pragma once

// The worker threads of one owner. Each worker is joined: a finished one when the next starts,
// the rest when the owner joins them all (its destructor at the latest). The owner makes the
// workers' blocking calls fail first (it shuts its sockets down) so that joining is prompt.

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WorkerThreads {
public:
    WorkerThreads() = default;
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Runs body on a new thread. False when the thread could not start (body is not run) or
    // the set is closed.
    bool Start(std::function<void()> body);
    // Joins every worker and refuses new ones. Never from one of the workers.
    void JoinAll();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<bool> done; // under m_lock
    };
    void ReapFinished(std::vector<std::thread>* finished);

    std::mutex m_lock;
    std::vector<Worker> m_workers;
    bool m_closed = false;
};
