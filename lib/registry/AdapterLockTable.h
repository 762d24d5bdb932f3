// One re-entrant lock per adapter number, created on first use; adapter
// numbers without a lock of their own share the fallback lock.
#pragma once

#include "registry/ReentrantLock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace veldrane {

class PortTable;
class Allocator;

class AdapterLockTable {
public:
    AdapterLockTable(PortTable& ports, Allocator& memory) : ports_(ports), memory_(memory) {}

    // Sizes the table from the port table (building it); done at load and
    // again on the first use when it failed then.
    void Prepare();
    ReentrantLock& LockFor(uint32_t adapter);
    void Lock(uint32_t adapter) { LockFor(adapter).Enter(); }
    void Unlock(uint32_t adapter) { LockFor(adapter).Leave(); }

    uint32_t Count() const { return count_.load(); }
    ReentrantLock& Fallback() { return fallback_; }

private:
    enum class Slot : uint8_t { Empty, Made, Failed };

    PortTable& ports_;
    Allocator& memory_;
    std::mutex tableLock_;
    std::atomic<uint32_t> count_{0};
    std::unique_ptr<std::unique_ptr<ReentrantLock>[]> locks_;
    std::unique_ptr<std::atomic<Slot>[]> slots_;
    ReentrantLock fallback_;
};

} // namespace veldrane

namespace veldrane {

// Holds one adapter's lock for the life of the scope; Leave goes to the same
// lock that Enter took.
class AdapterLock {
public:
    AdapterLock(AdapterLockTable& table, uint32_t adapter) : lock_(table.LockFor(adapter)) { lock_.Enter(); }
    ~AdapterLock() { lock_.Leave(); }
    AdapterLock(const AdapterLock&) = delete;
    AdapterLock& operator=(const AdapterLock&) = delete;

private:
    ReentrantLock& lock_;
};

} // namespace veldrane
