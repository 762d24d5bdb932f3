#include "sim/devices/PortDevice.h"

#include <algorithm>

#include "windows/HostErrors.h"
#include "sim/controllers/ControllerFamilies.h"
#include "sim/devices/Inquiry.h"

namespace veldrane::sim {

uint32_t PortInquiryData(MachineState& state, const DeviceName& device, ControlCall& call) {
    Bytes cache = BuildInquiryCache(*state.Port(device.number));
    if (call.outSize < cache.size()) return host_error::kInsufficientBuffer;
    std::copy(cache.begin(), cache.end(), call.out);
    call.returned = static_cast<uint32_t>(cache.size());
    return 0;
}

uint32_t PortMiniport(MachineState& state, const DeviceName& device, ControlCall& call) {
    const PortSpec* port = state.Port(device.number);
    if (port == nullptr || !port->controller) return host_error::kInvalidFunction;
    const ControlHandler handler = FamilyRow(port->controller->family).miniport;
    return handler != nullptr ? handler(state, device, call) : host_error::kInvalidFunction;
}

} // namespace veldrane::sim
