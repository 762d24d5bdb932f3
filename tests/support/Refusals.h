// Commands an adapter must refuse before anything reaches the machine.
#pragma once

#include "adapters/Adapter.h"
#include "sim/Machine.h"

#include <cstdint>
#include <vector>

namespace veldrane::testing {

struct RefusedCommand {
    const char* what;
    const char* cdb; // hex text; "" for a block of no bytes
    uint32_t status;
};

// Sends each block in and out to the address: each answers its status, and
// the machine sees no request.
void ExpectRefusedUnsent(Adapter& adapter, sim::Machine& machine, uint8_t channel, uint8_t target,
                         const std::vector<RefusedCommand>& rows);

} // namespace veldrane::testing
