// The kinds of devices the simulated machine opens by path.
#pragma once

#include <cstdint>

namespace veldrane::sim {

enum class DeviceKind { ScsiPort, PhysicalDrive, Tape, Scanner, Volume, RaidDriver };

// number: the N of the path; for a volume the letter's character code. A
// RaidDriver is the RAID driver of the N-th IDAC controller, "\\.\ZQNn".
struct DeviceName {
    DeviceKind kind;
    uint32_t number;

    bool operator==(const DeviceName&) const = default;
};

} // namespace veldrane::sim
