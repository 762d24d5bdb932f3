// The library's general allocation routines. Blocks come from the heap; a test
// may make the allocator refuse after a number of successful allocations to
// show what each caller does without memory.
#pragma once

#include "common/Status.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace veldrane {

class Allocator {
public:
    // status::kOk and the new zero-filled block; status::kNoMemory without memory; status::kBadArgument when
    // no out place is given.
    Status Allocate(std::size_t size, void** block);
    // Gives a block back; none is nothing to give.
    void Release(void* block);

    // Whether one more object may be created; counts against the same budget
    // as Allocate, for objects made with new.
    bool MayAllocate();

    // Test hook: succeed `count` more times, then refuse every request.
    void RefuseAfter(uint32_t count) { remaining_.store(static_cast<int64_t>(count)); }
    void Unlimited() { remaining_.store(-1); }

private:
    std::atomic<int64_t> remaining_{-1};
};

} // namespace veldrane
