/*
 * Hands out zeroed heap blocks under an optional atomic budget, where a negative count means no
 * limit.
 */
#include "common/Allocator.h"

#include "common/Status.h"

#include <cstdlib>

namespace veldrane {

bool Allocator::MayAllocate()
{
    int64_t left = remaining_.load();
    while (left >= 0) {
        if (left == 0) return false;
        // A failed exchange reloads `left`, so the zero test runs again and two threads cannot
        // both take the last allowance.
        if (remaining_.compare_exchange_weak(left, left - 1)) return true;
    }
    return true;
}

Status Allocator::Allocate(std::size_t size, void** block)
{
    if (block == nullptr) return status::kBadArgument;
    *block = nullptr;
    if (!MayAllocate()) return status::kNoMemory;
    // An empty request still gets one byte, so a null result means no memory.
    void* p = std::calloc(size ? size : 1, 1);
    if (p == nullptr) return status::kNoMemory;
    *block = p;
    return status::kOk;
}

void Allocator::Release(void* block) { std::free(block); }

} // namespace veldrane
