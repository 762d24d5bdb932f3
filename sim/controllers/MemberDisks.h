// The disks behind a RAID controller or disk array that the host does not
// see: each a simulated SCSI device of its own (ScsiDevice.h) at a channel
// and target of the controller, reached only through the controller's own
// requests.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/description/Description.h"
#include "sim/description/JsonReader.h"
#include "sim/devices/DeviceUnit.h"

namespace veldrane::sim {

// A disk behind the controller; its target is device.target.
struct MemberDiskSpec {
    uint8_t channel = 0;
    DeviceSpec device;
};

// The highest channel or target a controller's member disk can have: each is
// 4 bits of a device address.
constexpr uint32_t kMaxMemberAddress = 15;

// An array of member disks: device objects with "channel" and "target", each
// 0..maxAddress, an address at most once.
std::vector<MemberDiskSpec> ReadMemberDisks(const JsonNode& node, uint32_t maxAddress);

// The capacity of the member disk at an address, 0 when there is none or it
// has no capacity.
uint32_t MemberCapacity(const std::vector<MemberDiskSpec>& members, uint32_t channel, uint32_t target);

// The member disks as units of the port, bus: their channel.
std::vector<DeviceUnit> MemberDiskUnits(const std::vector<MemberDiskSpec>& members, uint32_t port);

// "channel C target T".
std::string MemberAddressText(uint32_t channel, uint32_t target);

} // namespace veldrane::sim
