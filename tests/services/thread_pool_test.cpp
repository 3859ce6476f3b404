#include "services/thread_pool.h"
#include "tests/support/test_support.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

void Count(void* argument) {
    static_cast<std::atomic<int>*>(argument)->fetch_add(1);
}

void SlowCount(void* argument) {
    // not a wait: a task that takes its time
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Count(argument);
}

using testing_support::WaitFor;

TEST(ThreadPool, RunsEveryTask) {
    std::atomic<int> count{0};
    CThreadPoolEx pool;
    for (int i = 0; i < 12; ++i)
        pool.AddTask(&SlowCount, &count); // more tasks than workers: they wait their turn
    EXPECT_TRUE(WaitFor([&] { return count == 12; }, 5000));
    EXPECT_EQ(pool.QueuedTasks(), 0u);
}

TEST(ThreadPool, TaskWithoutFunctionIsDropped) {
    std::atomic<int> count{0};
    CThreadPoolEx pool;
    pool.AddTask(nullptr, &count);
    pool.AddTask(&Count, &count);
    EXPECT_TRUE(WaitFor([&] { return count == 1 && pool.QueuedTasks() == 0; }, 2000));
}

// Idle, the dispatcher keeps looking at the queue but only once per period: each pass waits a
// full period, so however slow the machine, the passes never outnumber the periods gone by.
TEST(ThreadPool, IdlePoolOnlyWakesItsDispatcher) {
    const auto start = std::chrono::steady_clock::now();
    CThreadPoolEx pool;
    ASSERT_TRUE(WaitFor([&] { return pool.DispatcherPasses() >= 3; }, 10000));
    const unsigned long passes = pool.DispatcherPasses();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_LE(static_cast<long long>(passes) * CThreadPoolEx::kPollMs, elapsed.count());
}

TEST(ThreadPool, DestructionWaitsForRunningTasks) {
    std::atomic<int> count{0};
    {
        CThreadPoolEx pool;
        pool.AddTask(&SlowCount, &count);
        WaitFor([&] { return pool.QueuedTasks() == 0; }, 2000);
    }
    EXPECT_EQ(count, 1);
}

} // namespace
