/*
 * Builds the keys of one port through Create, which returns a key that already exists, so a
 * repeated call adds no duplicates.
 */
#include "host/answers/DeviceMapKeys.h"

namespace veldrane {

void AddScsiPortKeys(RegistryTree& tree, uint32_t port, const std::optional<std::string>& driver, std::size_t busCount,
                     const std::vector<uint32_t>& initiatorIds)
{
    const std::string portKey = std::string(kScsiMapKey) + "\\Scsi Port " + std::to_string(port);
    RegistryNode* node = tree.Create(portKey);
    if (driver) RegistryTree::SetText(node, "Driver", *driver);
    for (std::size_t bus = 0; bus < busCount; ++bus) {
        const std::string busKey = portKey + "\\Scsi Bus " + std::to_string(bus);
        tree.Create(busKey);
        // Initiator keys go below bus 0 alone; with a bus count of 0 the ids are not stored.
        if (bus != 0) continue;
        for (uint32_t id : initiatorIds) tree.Create(busKey + "\\Initiator ID " + std::to_string(id));
    }
}

} // namespace veldrane
