// The kinds of devices the simulated machine opens by path.
#pragma once

#include <cstdint>

namespace veldrane::sim {

enum class DeviceKind { ScsiPort, PhysicalDrive, Tape, Scanner, Volume };

// number: the N of the path; for a volume the letter's character code.
struct DeviceName {
    DeviceKind kind;
    uint32_t number;

    bool operator==(const DeviceName&) const = default;
};

} // namespace veldrane::sim
