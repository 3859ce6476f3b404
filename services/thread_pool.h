#pragma once

// A pool of five workers fed from a task queue by a dispatcher that looks at the queue every
// 100 ms. The application makes one at start-up and destroys it, joining every thread, at exit;
// idle, its workers only wait.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CThread {
public:
    using Function = void (*)(void*);

    CThread();
    virtual ~CThread(); // asks the thread to quit and waits for it
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    bool IsBusy();
    // Hands a task to an idle worker; false (nothing changed) when it is busy.
    bool Start(Function function, void* argument);

private:
    void Run();

    Function m_function = nullptr;
    void* m_argument = nullptr;
    bool m_busy = false;
    bool m_work = false; // the work event
    bool m_quit = false; // the quit event
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread;
};

class CThreadPoolEx {
public:
    static constexpr int kWorkers = 5;
    static constexpr int kPollMs = 100;

    struct Task {
        CThread::Function function;
        void* argument;
    };

    CThreadPoolEx();
    virtual ~CThreadPoolEx(); // stops the dispatcher, then every worker
    CThreadPoolEx(const CThreadPoolEx&) = delete;
    CThreadPoolEx& operator=(const CThreadPoolEx&) = delete;

    // Queues a task (first in, first out). A task without a function is dropped by the
    // dispatcher without waking a worker.
    void AddTask(CThread::Function function, void* argument);
    size_t QueuedTasks();
    // Number of dispatcher passes so far (each wake-up), for watching an idle pool.
    unsigned long DispatcherPasses();

private:
    void Dispatch();
    void HandOut();

    std::thread m_dispatcher;
    bool m_quit = false;
    std::mutex m_lock; // guards the queue and m_quit
    std::condition_variable m_quitEvent;
    std::vector<std::unique_ptr<CThread>> m_workers;
    std::deque<Task> m_queue;
    unsigned long m_passes = 0;
};
