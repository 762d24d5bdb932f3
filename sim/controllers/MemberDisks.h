// Disks behind a port's controller that the host does not see, known by the
// controller's own address: a channel and a target, each 0..15. A controller
// object lists them under "members", each a device object with "channel" and
// "target"; the machine keeps each as a unit of the port whose bus is its
// channel (MemberOnPort finds it).
#pragma once

#include <cstdint>
#include <vector>

#include "sim/description/Description.h"
#include "sim/description/JsonReader.h"
#include "sim/devices/DeviceUnit.h"

namespace veldrane::sim {

constexpr uint32_t kMaxMemberAddress = 15; // channels and targets behind a controller

// A disk behind the controller; its target is device.target.
struct MemberDiskSpec {
    uint8_t channel = 0;
    DeviceSpec device;
};

// The "members" array; a channel and target appear once.
std::vector<MemberDiskSpec> ReadMemberDisks(const JsonNode& node);

// The disks as units of the port, bus: their channel.
std::vector<DeviceUnit> MemberDiskUnits(const std::vector<MemberDiskSpec>& members, uint32_t port);

} // namespace veldrane::sim
