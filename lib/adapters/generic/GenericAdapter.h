// The adapter of plain SCSI and IDE ports (and of every port whose family has
// no class of its own). It reaches each target through the host's SCSI
// pass-through on a device handle opened per target: the target's own host
// path from the host device map, else the port's "\\.\SCSIn:". Outside a
// maintenance sequence each command opens and closes its handle; inside one
// (between ProbeTarget and ReleaseTarget) all commands share it. IDE disks
// answer the SMART query through the host's SMART control codes.
#pragma once

#include "adapters/PassThroughAdapter.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

class GenericAdapter : public PassThroughAdapter {
public:
    GenericAdapter(const AdapterContext& context, uint32_t port, uint32_t transferSize);

    Status Open() override;
    // Opens the target's handle for reading and writing: status::kNotMapped for a
    // target the map lists as removable or not ready (nothing is opened), 130
    // when its path does not exist, else the host's answer.
    Status ProbeTarget(uint8_t channel, uint8_t target) override;
    Status CommandIn(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength) override;
    Status CommandOut(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength) override;
    Status QuerySmart(uint8_t channel, uint8_t target, uint32_t* state) override;

protected:
    // One SMART command with the feature (D8h, DAh, D1h, D0h) on the target's
    // handle; the reply overwrites the start of the transfer buffer. 1 for a
    // feature without a control code. *returned (optional): bytes answered.
    Status SmartCommand(uint8_t channel, uint8_t target, uint8_t feature, uint32_t* returned = nullptr);

private:
    Status Command(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength, bool dataIn);
};

} // namespace veldrane
