#include "host/BusAddresses.h"

#include <cstddef>

namespace veldrane {

uint32_t BusAddresses::ToBus(void* pointer)
{
    if (pointer == nullptr) return 0;
    if constexpr (sizeof(void*) == sizeof(uint32_t)) {
        return static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
    } else {
        auto it = numbers_.find(pointer);
        if (it != numbers_.end()) return it->second;
        if (pointers_.size() >= (0xFFFFFFFFu - kFirst) / kWindow) return 0;
        uint32_t address = kFirst + static_cast<uint32_t>(pointers_.size()) * kWindow;
        pointers_.push_back(pointer);
        numbers_[pointer] = address;
        return address;
    }
}

void* BusAddresses::FromBus(uint32_t address) const
{
    if constexpr (sizeof(void*) == sizeof(uint32_t)) {
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
    } else {
        if (address < kFirst) return nullptr;
        size_t window = (address - kFirst) / kWindow;
        if (window >= pointers_.size()) return nullptr;
        return static_cast<std::byte*>(pointers_[window]) + (address - kFirst) % kWindow;
    }
}

void* BusAddresses::FromBus(uint32_t address, uint32_t size) const
{
    if constexpr (sizeof(void*) == sizeof(uint32_t)) {
        if (uint64_t{address} + size > uint64_t{0xFFFFFFFFu} + 1) return nullptr;
    } else {
        if (address >= kFirst && (address - kFirst) % kWindow + uint64_t{size} > kWindow) return nullptr;
    }
    return FromBus(address);
}

} // namespace veldrane
