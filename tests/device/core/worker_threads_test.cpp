#include "device/core/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/device/core/script_events.h"

namespace {

// Workers run one after another for as long as the set lives; JoinAll waits for every one still
// at work, and nothing starts after it.
TEST(WorkerThreadsTest, JoinAllWaitsForTheWorkersAndEndsTheSet) {
    std::atomic<int> ran{0};
    std::atomic<bool> finished{false};
    {
        WorkerThreads workers;
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(workers.Start([&ran] { ++ran; }));
            ASSERT_TRUE(Eventually([&] { return ran.load() == i + 1; }));
        }
        ASSERT_TRUE(workers.Start([&finished] {
            // not a wait: a worker still at work when JoinAll is called
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished = true;
        }));
        workers.JoinAll();
        EXPECT_TRUE(finished.load());
        EXPECT_FALSE(workers.Start([&ran] { ++ran; }));
    }
    EXPECT_EQ(ran.load(), 50);
}

} // namespace
