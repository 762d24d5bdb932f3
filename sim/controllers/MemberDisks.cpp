/*
 * Reads the disks behind a controller from the description, looks up their capacity and turns them
 * into device units. A disk is identified by its channel and target together, and reading refuses
 * a second disk at the same pair.
 */
#include "sim/controllers/MemberDisks.h"

#include <set>
#include <string>
#include <utility>

#include "sim/description/DeviceReader.h"
#include "sim/devices/HostDevices.h"

namespace veldrane::sim {

std::string MemberAddressText(uint32_t channel, uint32_t target)
{
    return "channel " + std::to_string(channel) + " target " + std::to_string(target);
}

std::vector<MemberDiskSpec> ReadMemberDisks(const JsonNode& node, uint32_t maxAddress)
{
    std::vector<MemberDiskSpec> members;
    std::set<std::pair<uint32_t, uint32_t>> addresses;
    for (const JsonNode& item : node.Items()) {
        MemberDiskSpec member;
        member.device = ReadMemberDevice(item, {"channel", "target"});
        const uint32_t channel = item.Required("channel").Unsigned(0, maxAddress);
        const uint32_t target = item.Required("target").Unsigned(0, maxAddress);
        // The insertion reports false when the pair is already there: a second disk at channel 0,
        // target 3 fails with "channel 0 target 3 is taken", while channel 1, target 3 is still
        // free.
        if (!addresses.insert({channel, target}).second) item.Fail(MemberAddressText(channel, target) + " is taken");
        // The channel is narrowed to one byte, so maxAddress must not exceed 255; the set above
        // compares the full numbers.
        member.channel = static_cast<uint8_t>(channel);
        member.device.target = target;
        members.push_back(std::move(member));
    }
    return members;
}

// Returns 0 both when no disk has this address and when the disk there has no capacity set, so
// callers cannot tell the two apart.
uint32_t MemberCapacity(const std::vector<MemberDiskSpec>& members, uint32_t channel, uint32_t target)
{
    for (const MemberDiskSpec& member : members) {
        if (member.channel == channel && member.device.target == target)
            return member.device.capacityBlocks.value_or(0);
    }
    return 0;
}

std::vector<DeviceUnit> MemberDiskUnits(const std::vector<MemberDiskSpec>& members, uint32_t port)
{
    std::vector<DeviceUnit> units;
    // The member's channel goes in as the unit's bus.
    for (const MemberDiskSpec& member : members) units.push_back(NewUnit(member.device, port, member.channel));
    return units;
}

} // namespace veldrane::sim
