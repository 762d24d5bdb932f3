/*
 * Checks that the lock table gives each port its own lock and one shared fallback for the rest.
 * The table is sized when the library loads, while the single locks are made when first asked for.
 * The last test uses real threads to show that the scoped AdapterLock nests on one thread and
 * blocks others for the same adapter.
 */
#include "registry/AdapterLockTable.h"

#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace veldrane {
namespace {

using testing::LibraryOver;
using testing::MachineFor;

constexpr char kTwoPorts[] = R"({"ports": [{"driver": "aic78xx"}, {"driver": "atapi"}]})";

TEST(AdapterLockTable, PreparedAtLoadWithOneLockPerPort)
{
    auto library = LibraryOver(MachineFor(kTwoPorts));
    AdapterLockTable& locks = library->Locks();
    EXPECT_EQ(locks.Count(), 2u);
    EXPECT_EQ(&locks.LockFor(0), &locks.LockFor(0));
    EXPECT_NE(&locks.LockFor(0), &locks.LockFor(1));
    EXPECT_EQ(&locks.LockFor(2), &locks.Fallback());
    EXPECT_EQ(&locks.LockFor(1000), &locks.Fallback());
}

TEST(AdapterLockTable, LockThatCannotBeMadeSharesTheFallback)
{
    auto library = LibraryOver(MachineFor(kTwoPorts));
    // Set after the load, yet it still hits LockFor(0), because that lock is made on the first
    // request.
    library->Memory().RefuseAfter(0);
    AdapterLockTable& locks = library->Locks();
    EXPECT_EQ(&locks.LockFor(0), &locks.Fallback());
    library->Memory().Unlimited();
    EXPECT_EQ(&locks.LockFor(0), &locks.Fallback()); // decided once
    EXPECT_NE(&locks.LockFor(1), &locks.Fallback());
}

TEST(AdapterLockTable, WithoutPortsEveryAdapterSharesTheFallback)
{
    auto library = LibraryOver(MachineFor(R"({"ports": []})"));
    EXPECT_EQ(library->Locks().Count(), 0u);
    EXPECT_EQ(&library->Locks().LockFor(0), &library->Locks().Fallback());
}

TEST(AdapterLockTable, ThreadsContendForOneAdapterNotForTwo)
{
    auto library = LibraryOver(MachineFor(kTwoPorts));
    AdapterLockTable& locks = library->Locks();
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    std::atomic<bool> otherAdapterFree{false};

    // Declared outside the scope so that it can be joined after the locks are released; joining it
    // inside would deadlock.
    std::thread holder;
    {
        AdapterLock outer(locks, 0);
        AdapterLock nested(locks, 0); // re-entry on the same thread
        std::thread other([&] {
            AdapterLock lock(locks, 1); // a different adapter is not blocked
            otherAdapterFree = true;
        });
        // Joined while adapter 0 is still held: if adapter 1 shared that lock, this would hang.
        other.join();
        EXPECT_TRUE(otherAdapterFree);

        holder = std::thread([&] {
            AdapterLock lock(locks, 0); // waits for the outer scope
            int now = ++inside;
            maxInside = std::max(maxInside.load(), now);
            --inside;
        });
        ++inside;
        // Gives the holder time to reach the lock. If it got in now, inside would become 2 and so
        // would maxInside.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        maxInside = std::max(maxInside.load(), inside.load());
        --inside;
    }
    holder.join();
    EXPECT_EQ(maxInside, 1);
    EXPECT_EQ(locks.LockFor(0).Depth(), 0u);
}

} // namespace
} // namespace veldrane
