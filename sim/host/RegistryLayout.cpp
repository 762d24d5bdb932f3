#include "sim/host/RegistryLayout.h"

#include <string>

#include "sim/host/DiskRegistry.h"
#include "windows/RegistryTypes.h"

namespace veldrane::sim {

namespace {

void AddPort(const PortSpec& port, Registry* registry)
{
    std::string portKey = std::string(kScsiMapKey) + "\\Scsi Port " + std::to_string(port.number);
    RegistryNode* node = registry->Create(portKey);
    if (port.driver) {
        Bytes data(port.driver->begin(), port.driver->end());
        data.push_back(0);
        Registry::SetValue(node, {"Driver", win::kRegSz, data});
    }
    for (size_t bus = 0; bus < port.buses.size(); ++bus) {
        std::string busKey = portKey + "\\Scsi Bus " + std::to_string(bus);
        registry->Create(busKey);
        if (bus != 0) continue;
        for (uint32_t id : port.initiatorIds) registry->Create(busKey + "\\Initiator ID " + std::to_string(id));
    }
}

void ApplyEdit(const RegistryEditSpec& edit, Registry* registry)
{
    if (edit.removeKey) {
        if (!registry->Remove(edit.key)) throw DescriptionError(edit.place, "no key \"" + edit.key + "\" to delete");
        return;
    }
    RegistryNode* node = registry->Create(edit.key);
    for (const std::string& name : edit.removeValues) {
        if (!Registry::RemoveValue(node, name)) {
            throw DescriptionError(edit.place, "no value \"" + name + "\" to delete in \"" + edit.key + "\"");
        }
    }
    for (const RegistryValue& value : edit.values) Registry::SetValue(node, value);
}

} // namespace

void BuildRegistry(const Description& description, Registry* registry)
{
    registry->Create(kScsiMapKey);
    registry->Create(kServicesKey);
    for (const PortSpec& port : description.ports) AddPort(port, registry);
    for (const ServiceSpec& service : description.services) {
        RegistryNode* node = registry->Create(std::string(kServicesKey) + "\\" + service.name);
        if (service.imagePath) {
            Registry::SetValue(node, *service.imagePath);
        }
    }
    if (description.diskRegistry) {
        RegistryNode* disk = registry->Create(kDiskKey);
        Registry::SetValue(disk, {kDiskValue, win::kRegBinary, DiskConfigurationRecord(*description.diskRegistry)});
    }
    for (const RegistryEditSpec& edit : description.registry) ApplyEdit(edit, registry);
}

} // namespace veldrane::sim
