/*
 * Fills an empty registry tree from a description in a fixed order: fixed keys, ports, services,
 * disk record, raw edits. The edits run last so that they can change or delete anything the
 * earlier steps made. An edit that fails throws, and the tree then keeps what was done up to that
 * point.
 */
#include "sim/host/RegistryLayout.h"

#include <string>

#include "host/answers/DeviceMapKeys.h"

#include "sim/host/DiskRegistry.h"
#include "windows/RegistryTypes.h"

namespace veldrane::sim {

namespace {

// An edit that removes a key does nothing else; its value lists are ignored. Otherwise the key is
// created when missing, and values are deleted before new ones are set, so one edit can delete a
// value and add it again.
void ApplyEdit(const RegistryEditSpec& edit, RegistryTree* registry)
{
    if (edit.removeKey) {
        if (!registry->Remove(edit.key)) throw DescriptionError(edit.place, "no key \"" + edit.key + "\" to delete");
        return;
    }
    RegistryNode* node = registry->Create(edit.key);
    for (const std::string& name : edit.removeValues) {
        if (!RegistryTree::RemoveValue(node, name)) {
            throw DescriptionError(edit.place, "no value \"" + name + "\" to delete in \"" + edit.key + "\"");
        }
    }
    for (const RegistryValue& value : edit.values) RegistryTree::SetValue(node, value);
}

} // namespace

void BuildRegistry(const Description& description, RegistryTree* registry)
{
    // Both keys exist even when the description has no ports or services.
    registry->Create(kScsiMapKey);
    registry->Create(kServicesKey);
    for (const PortSpec& port : description.ports) {
        AddScsiPortKeys(*registry, port.number, port.driver, port.buses.size(), port.initiatorIds);
    }
    for (const ServiceSpec& service : description.services) {
        // Create returns the existing node if an earlier step already made this service key, so
        // nothing is lost.
        RegistryNode* node = registry->Create(std::string(kServicesKey) + "\\" + service.name);
        if (service.imagePath) {
            RegistryTree::SetValue(node, *service.imagePath);
        }
    }
    if (description.diskRegistry) {
        RegistryNode* disk = registry->Create(kDiskKey);
        RegistryTree::SetValue(disk, {kDiskValue, win::kRegBinary, DiskConfigurationRecord(*description.diskRegistry)});
    }
    for (const RegistryEditSpec& edit : description.registry) ApplyEdit(edit, registry);
}

} // namespace veldrane::sim
