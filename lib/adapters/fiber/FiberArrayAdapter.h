// The adapter of fiber-channel disk arrays. The host sees the array's own
// units on the port; the member disks are reached only through the array:
// every command goes to the array's own SCSI address through the host's
// pass-through, wrapped in the 16-byte vendor command that names the member
// disk by channel and target (VendorCommand.h).
#pragma once

#include "adapters/PassThroughAdapter.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

class FiberArrayAdapter : public PassThroughAdapter {
public:
    FiberArrayAdapter(const AdapterContext& context, uint32_t port, uint32_t transferSize);

    Status Open() override;
    // Opens a handle on the array: the first host device of the port, else
    // the port's "\\.\SCSIn:". 130 when that path does not exist. Channel and
    // target do not matter: every member is reached through the array.
    Status ProbeTarget(uint8_t channel, uint8_t target) override;
    // 87 for an operation code without translation and 130 for a channel or
    // target beyond 15 (it would name another member), both with nothing sent;
    // status::kDataTooLong for a transfer beyond the data area; else the array's status or
    // the host's error, unchanged, but status::kIoDevice for a command out the member
    // answered GOOD but took in part (DataTransferLength below the request).
    Status CommandIn(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength) override;
    Status CommandOut(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength) override;

private:
    Status Command(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength, bool dataIn);
};

} // namespace veldrane
