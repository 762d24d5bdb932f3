/*
 * Hands out 32-bit numbers for pointers and turns them back. ToBus records each pointer once and
 * FromBus searches those records, so a pointer must pass through ToBus first. Nothing removes an
 * entry, and no lock is taken here.
 */
#include "host/BusAddresses.h"

#include <cstddef>

namespace veldrane {

uint32_t BusAddresses::ToBus(void* pointer)
{
    if (pointer == nullptr) return 0;
    auto it = numbers_.find(pointer);
    if (it != numbers_.end()) return it->second;
    uint32_t address = 0;
    if constexpr (sizeof(void*) == sizeof(uint32_t)) {
        address = static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
    } else {
        if (pointers_.size() >= (0xFFFFFFFFu - kFirst) / kWindow) return 0;
        // The third pointer gets 0x10000000 + 2 * 0x10000 = 0x10020000; address 0x10020010 then
        // yields window 2, offset 0x10.
        address = kFirst + static_cast<uint32_t>(pointers_.size()) * kWindow;
        pointers_.push_back(pointer);
    }
    numbers_[pointer] = address;
    return address;
}

void* BusAddresses::FromBus(uint32_t address) const { return FromBus(address, 0); }

void* BusAddresses::FromBus(uint32_t address, uint32_t size) const
{
    void* base = nullptr;
    uint32_t offset = 0;
    if constexpr (sizeof(void*) == sizeof(uint32_t)) {
        // The address is the pointer itself: the handed-out pointer at or
        // below it, if the address lies in that pointer's window.
        auto it = numbers_.upper_bound(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)));
        if (it == numbers_.begin()) return nullptr;
        --it;
        base = it->first;
        offset = address - it->second;
    } else {
        if (address < kFirst) return nullptr;
        const size_t window = (address - kFirst) / kWindow;
        if (window >= pointers_.size()) return nullptr;
        base = pointers_[window];
        offset = (address - kFirst) % kWindow;
    }
    // The sum is 64 bits wide so that a large size cannot wrap. Offset 0xFFF0 with size 0x10 just
    // fits; size 0x11 does not.
    if (offset >= kWindow || uint64_t{offset} + size > kWindow) return nullptr;
    return static_cast<std::byte*>(base) + offset;
}

} // namespace veldrane
