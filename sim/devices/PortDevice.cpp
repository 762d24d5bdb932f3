/*
 * Answers two control codes of a port: one builds the inquiry data anew for each call, the other
 * hands the call to the handler its controller family's row names.
 */
#include "sim/devices/PortDevice.h"

#include <algorithm>

#include "common/Status.h"
#include "sim/controllers/ControllerFamilies.h"
#include "sim/devices/Inquiry.h"

namespace veldrane::sim {

Status PortInquiryData(MachineState& state, const DeviceName& device, ControlCall& call)
{
    Bytes cache = BuildInquiryCache(*state.Port(device.number));
    // Checked before the copy, so a short output leaves both the buffer and the returned count
    // untouched.
    if (call.outSize < cache.size()) return status::kInsufficientBuffer;
    std::copy(cache.begin(), cache.end(), call.out);
    call.returned = static_cast<uint32_t>(cache.size());
    return status::kOk;
}

Status PortMiniport(MachineState& state, const DeviceName& device, ControlCall& call)
{
    const PortSpec* port = state.Port(device.number);
    if (port == nullptr || !port->controller) return status::kInvalidFunction;
    const ControlHandler handler = FamilyRow(port->controller->family).miniport;
    return handler != nullptr ? handler(state, device, call) : status::kInvalidFunction;
}

} // namespace veldrane::sim
