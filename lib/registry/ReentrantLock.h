// A lock that the owning thread may take again; each Enter is matched by one
// Leave. A Leave by a thread that does not hold the lock is ignored.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace veldrane {

class ReentrantLock {
public:
    void Enter();
    void Leave();
    // Enters calls not yet matched by Leave (by the owning thread).
    uint32_t Depth() const { return depth_.load(); }

private:
    std::recursive_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    std::atomic<uint32_t> depth_{0};
};

// Holds a lock for the life of the scope.
template <typename Lockable>
class ScopedEnter {
public:
    explicit ScopedEnter(Lockable& lock) : lock_(lock) { lock_.Enter(); }
    ~ScopedEnter() { lock_.Leave(); }
    ScopedEnter(const ScopedEnter&) = delete;
    ScopedEnter& operator=(const ScopedEnter&) = delete;

private:
    Lockable& lock_;
};

} // namespace veldrane
