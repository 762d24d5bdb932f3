/*
 * Hands out a lock per port, made on first use, and one shared lock where there is none.
 * tableLock_ serializes sizing the table and making locks; finding a lock that is already made
 * needs only atomic loads.
 */
#include "registry/AdapterLockTable.h"

#include "common/Allocator.h"
#include "ports/PortTable.h"

#include <new>

namespace veldrane {

void AdapterLockTable::Prepare()
{
    std::lock_guard<std::mutex> guard(tableLock_);
    if (count_.load() != 0 || ports_.Build() != status::kOk) return;
    const uint32_t count = ports_.Count();
    locks_.reset(new std::unique_ptr<ReentrantLock>[count]);
    slots_.reset(new std::atomic<Slot>[count]);
    for (uint32_t i = 0; i < count; ++i) slots_[i].store(Slot::Empty);
    // Stored last: a count other than 0 tells LockFor that both arrays exist and the slots are
    // set.
    count_.store(count);
}

ReentrantLock& AdapterLockTable::LockFor(uint32_t adapter)
{
    if (count_.load() == 0) Prepare();
    if (adapter >= count_.load()) return fallback_;
    Slot slot = slots_[adapter].load(std::memory_order_acquire);
    if (slot == Slot::Empty) {
        std::lock_guard<std::mutex> guard(tableLock_);
        // Another thread may have made the lock while this one waited for the mutex.
        slot = slots_[adapter].load();
        if (slot == Slot::Empty) {
            // A lock is made once per adapter; when that fails the adapter
            // keeps the fallback lock, so Lock and Unlock always agree.
            ReentrantLock* lock = memory_.MayAllocate() ? new (std::nothrow) ReentrantLock : nullptr;
            locks_[adapter].reset(lock);
            slot = lock ? Slot::Made : Slot::Failed;
            // The pointer is in place before the slot says Made, so readers may follow it without
            // the mutex.
            slots_[adapter].store(slot, std::memory_order_release);
        }
    }
    return slot == Slot::Made ? *locks_[adapter] : fallback_;
}

} // namespace veldrane
