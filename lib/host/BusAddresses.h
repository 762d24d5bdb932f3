// 32-bit bus addresses for buffers that drivers reach through request blocks.
// On a 32-bit build the address is the pointer itself; elsewhere each
// registered pointer gets a window of kWindow addresses. Either way an address
// resolves only inside the window of kWindow bytes from a pointer handed out,
// to the pointer plus the offset.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace veldrane {

class BusAddresses {
public:
    static constexpr uint32_t kFirst = 0x10000000;
    static constexpr uint32_t kWindow = 0x10000;

    // 0 for a null pointer or when every window is taken.
    uint32_t ToBus(void* pointer);
    // nullptr for an address that was never handed out.
    void* FromBus(uint32_t address) const;
    // The same for an area of size bytes from the address, which must lie
    // inside the window the address belongs to.
    void* FromBus(uint32_t address, uint32_t size) const;

private:
    std::map<void*, uint32_t> numbers_;
    std::vector<void*> pointers_; // by window; 64-bit builds only
};

} // namespace veldrane
