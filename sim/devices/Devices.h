// The device side of the simulated machine: which device paths open, and which
// control codes each kind of device answers. One route per (kind, code).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/answers/DevicePath.h"
#include "sim/host/MachineState.h"

namespace veldrane::sim {

// One device control call. in and out may be the same buffer: handlers read
// all input before they write output. request is the log entry being made.
struct ControlCall {
    uint32_t code;
    const uint8_t* in;
    uint32_t inSize;
    uint8_t* out;
    uint32_t outSize;
    uint32_t access; // access bits the handle was opened with
    Request* request;
    uint32_t returned = 0;
};

// Answers one control call on a device path.
using ControlHandler = Status (*)(MachineState&, const DeviceName&, ControlCall&);

// Checks the access the code needs against the handle, then routes the call.
// Unknown codes answer 1 (invalid function).
Status DeviceControl(MachineState& state, const DeviceName& device, ControlCall& call);

} // namespace veldrane::sim
