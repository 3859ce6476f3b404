#include "device/core/worker_threads.h"

#include <system_error>

WorkerThreads::~WorkerThreads() {
    JoinAll();
}

void WorkerThreads::ReapFinished(std::vector<std::thread>* finished) {
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (*it->done) {
            finished->push_back(std::move(it->thread));
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

bool WorkerThreads::Start(std::function<void()> body) {
    std::vector<std::thread> finished;
    bool started = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        ReapFinished(&finished);
        if (!m_closed) {
            auto done = std::make_shared<bool>(false);
            try {
                std::thread thread([this, done, body = std::move(body)] {
                    body();
                    std::lock_guard<std::mutex> mark(m_lock);
                    *done = true;
                });
                m_workers.push_back(Worker{std::move(thread), done});
                started = true;
            } catch (const std::system_error&) {
            }
        }
    }
    // Finished workers are past their last use of the lock; joining them takes no time.
    for (std::thread& thread : finished)
        thread.join();
    return started;
}

void WorkerThreads::JoinAll() {
    std::vector<Worker> workers;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_closed = true;
        workers.swap(m_workers);
    }
    for (Worker& worker : workers)
        worker.thread.join();
}
