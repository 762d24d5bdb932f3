/*
 * Checks the lock that one thread may enter repeatedly. It counts entries in Depth and becomes
 * free for other threads when each Enter has been matched by a Leave from the owner.
 */
#include "registry/ReentrantLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace veldrane {
namespace {

TEST(ReentrantLock, TakenTwiceReleasedTwiceLeavesItFreeForOthers)
{
    ReentrantLock lock;
    lock.Enter();
    lock.Enter();
    EXPECT_EQ(lock.Depth(), 2u);
    lock.Leave();
    lock.Leave();
    EXPECT_EQ(lock.Depth(), 0u);

    std::atomic<bool> got{false};
    std::thread other([&] {
        lock.Enter();
        got = true;
        lock.Leave();
    });
    // If one of the two entries were still counted, the other thread would wait forever and this
    // join would hang.
    other.join();
    EXPECT_TRUE(got);
}

TEST(ReentrantLock, UnmatchedLeaveIsIgnored)
{
    ReentrantLock lock;
    lock.Leave();
    EXPECT_EQ(lock.Depth(), 0u);
    lock.Enter();
    std::thread stranger([&] { lock.Leave(); }); // not the owner
    stranger.join();
    // A Leave from a thread that does not own the lock must not lower the count.
    EXPECT_EQ(lock.Depth(), 1u);
    lock.Leave();
    EXPECT_EQ(lock.Depth(), 0u);
}

TEST(ReentrantLock, SerialisesThreadsThatNestIt)
{
    ReentrantLock lock;
    int counter = 0; // guarded by the lock only
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                ScopedEnter<ReentrantLock> outer(lock);
                // Leaving this inner scope must not free the lock while the outer one still holds
                // it. Four threads of 2000 rounds then give exactly 8000.
                ScopedEnter<ReentrantLock> inner(lock);
                ++counter;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 8000);
    EXPECT_EQ(lock.Depth(), 0u);
}

} // namespace
} // namespace veldrane
