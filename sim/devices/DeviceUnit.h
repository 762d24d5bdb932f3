// A storage device of the simulated machine at run time: its place on the
// host, its own host path and what it remembers between commands
// (DeviceState.h). The machine's mutex guards the state.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/answers/DevicePath.h"
#include "sim/Bytes.h"
#include "sim/description/Description.h"
#include "sim/devices/DeviceState.h"

namespace veldrane::sim {

struct DeviceUnit {
    const DeviceSpec* described = nullptr; // the device as the description gives it
    uint32_t port = 0;
    uint32_t bus = 0;
    std::optional<DeviceName> path; // its own host path, if it has one

    uint32_t commands = 0;              // commands received
    std::vector<uint32_t> faultsPassed; // per fault of the described device: commands it let go by
    std::vector<uint32_t> faultsUsed;   // per fault of the described device: times it applied
    Bytes sense;                        // fixed-format sense of the last CHECK CONDITION
    bool vanishedByFault = false;       // a "vanish" fault applied
    DeviceState state;

    bool Vanished() const { return vanishedByFault || (described->vanishAfter && commands >= *described->vanishAfter); }
};

} // namespace veldrane::sim
