// The kinds of devices the simulated machine opens by path.
#pragma once

#include <cstdint>

namespace veldrane::sim {

enum class DeviceKind { ScsiPort };

struct DeviceName {
    DeviceKind kind;
    uint32_t number;
};

} // namespace veldrane::sim
