// What the families that reach their targets through the host's SCSI
// pass-through share: a device handle opened per command or per maintenance
// sequence, closed by Close and ReleaseTarget, and the sense data of the last
// request in the transfer buffer's sense area.
#pragma once

#include "adapters/Adapter.h"
#include "adapters/PassThrough.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

class PassThroughAdapter : public Adapter {
public:
    using Adapter::Adapter;
    ~PassThroughAdapter() override;

    // Clears the opened flag and closes the handle.
    Status Close() override;
    // Closes the handle when it is open.
    Status ReleaseTarget() override;
    // The sense data of the last pass-through.
    Status GetControllerData(uint8_t** data, uint32_t* length) override;

protected:
    // Sends the request on the open handle through the transfer buffer (the
    // data of a command out already in its data area): the host's error, or
    // else the device's status byte; 1117 for a command out the device
    // answered GOOD but took in part (DataTransferLength below the request).
    // The sense length is bounded by what the host returned.
    Status SendPassThrough(const PassThroughRequest& request);
};

} // namespace veldrane
