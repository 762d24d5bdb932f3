// How many controllers of a family that numbers its controllers are open. A
// controller takes the count as its number when it opens and gives one back
// when it closes. One count is shared by the adapters of a library, whichever
// threads open and close them.
#pragma once

#include <atomic>
#include <cstdint>

namespace veldrane {

class ControllerCount {
public:
    // The number of a controller that opens: the count as it stood, which
    // then grows by one.
    uint32_t Take() { return count_.fetch_add(1); }
    // A controller closed: the count shrinks by one, never below 0.
    void Give()
    {
        uint32_t count = count_.load();
        while (count != 0 && !count_.compare_exchange_weak(count, count - 1)) {}
    }
    uint32_t Count() const { return count_.load(); }

private:
    std::atomic<uint32_t> count_{0};
};

} // namespace veldrane
