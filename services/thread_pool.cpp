#include "services/thread_pool.h"

#include <chrono>

CThread::CThread() : m_thread(&CThread::Run, this) {}

CThread::~CThread() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool CThread::IsBusy() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_busy;
}

bool CThread::Start(Function function, void* argument) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_busy)
            return false;
        m_busy = true;
        m_function = function;
        m_argument = argument;
        m_work = true;
    }
    m_wake.notify_all();
    return true;
}

void CThread::Run() {
    for (;;) {
        Function function;
        void* argument;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait(guard, [this] { return m_quit || m_work; });
            if (m_quit && !m_work)
                return;
            function = m_function;
            argument = m_argument;
        }
        if (function)
            function(argument);
        std::lock_guard<std::mutex> guard(m_lock);
        m_function = nullptr;
        m_argument = nullptr;
        m_work = false;
        m_busy = false;
    }
}

CThreadPoolEx::CThreadPoolEx() {
    for (int i = 0; i < kWorkers; ++i)
        m_workers.push_back(std::make_unique<CThread>());
    m_dispatcher = std::thread(&CThreadPoolEx::Dispatch, this);
}

CThreadPoolEx::~CThreadPoolEx() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_quit = true;
    }
    m_quitEvent.notify_all();
    m_dispatcher.join();
    m_workers.clear(); // each worker finishes its task and quits
}

void CThreadPoolEx::AddTask(CThread::Function function, void* argument) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.push_back(Task{function, argument});
}

size_t CThreadPoolEx::QueuedTasks() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_queue.size();
}

unsigned long CThreadPoolEx::DispatcherPasses() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_passes;
}

void CThreadPoolEx::Dispatch() {
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_quitEvent.wait_for(guard, std::chrono::milliseconds(kPollMs),
                                 [this] { return m_quit; })) {
        ++m_passes;
        HandOut();
    }
}

// Called with the pool's lock held; takes a worker's lock only inside it.
void CThreadPoolEx::HandOut() {
    for (auto& worker : m_workers) {
        if (m_queue.empty())
            return;
        if (worker->IsBusy())
            continue;
        Task task = m_queue.front();
        m_queue.pop_front(); // a task without a function is dropped here
        if (task.function)
            worker->Start(task.function, task.argument);
    }
}
