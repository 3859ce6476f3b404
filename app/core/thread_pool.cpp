#include "app/core/thread_pool.h"

#include <chrono>

CThread::CThread() : thread_(&CThread::Run, this) {}

CThread::~CThread() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool CThread::IsBusy() {
    std::lock_guard<std::mutex> guard(lock_);
    return busy_;
}

bool CThread::Start(Function function, void* argument) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (busy_)
            return false;
        busy_ = true;
        function_ = function;
        argument_ = argument;
        work_ = true;
    }
    wake_.notify_all();
    return true;
}

void CThread::Run() {
    for (;;) {
        Function function;
        void* argument;
        {
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait(guard, [this] { return quit_ || work_; });
            if (quit_ && !work_)
                return;
            function = function_;
            argument = argument_;
        }
        if (function)
            function(argument);
        std::lock_guard<std::mutex> guard(lock_);
        function_ = nullptr;
        argument_ = nullptr;
        work_ = false;
        busy_ = false;
    }
}

CThreadPoolEx::CThreadPoolEx() {
    for (int i = 0; i < kWorkers; ++i)
        workers_.push_back(std::make_unique<CThread>());
    dispatcher_ = std::thread(&CThreadPoolEx::Dispatch, this);
}

CThreadPoolEx::~CThreadPoolEx() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        quit_ = true;
    }
    quitEvent_.notify_all();
    dispatcher_.join();
    workers_.clear(); // each worker finishes its task and quits
}

void CThreadPoolEx::AddTask(CThread::Function function, void* argument) {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back(Task{function, argument});
}

size_t CThreadPoolEx::QueuedTasks() {
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.size();
}

unsigned long CThreadPoolEx::DispatcherPasses() {
    std::lock_guard<std::mutex> guard(lock_);
    return passes_;
}

void CThreadPoolEx::Dispatch() {
    std::unique_lock<std::mutex> guard(lock_);
    while (
        !quitEvent_.wait_for(guard, std::chrono::milliseconds(kPollMs), [this] { return quit_; })) {
        ++passes_;
        HandOut();
    }
}

// Called with the pool's lock held; takes a worker's lock only inside it.
void CThreadPoolEx::HandOut() {
    for (auto& worker : workers_) {
        if (queue_.empty())
            return;
        if (worker->IsBusy())
            continue;
        Task task = queue_.front();
        queue_.pop_front(); // a task without a function is dropped here
        if (task.function)
            worker->Start(task.function, task.argument);
    }
}
