// The adapter of AMI RAID controllers. It keeps one handle open on the port
// ("\\.\SCSIn:") from Open to Close and reaches the physical devices behind
// the controller, by channel and target, with the port driver's pass-through
// request through the host's miniport control call (ami/AmiRequest.h). The
// configuration reader (AmiConfig.h) sends its own requests on the same
// handle.
#pragma once

#include "adapters/HeldHandleAdapter.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

class AmiAdapter : public HeldHandleAdapter {
public:
    AmiAdapter(const AdapterContext& context, uint32_t port, uint32_t transferSize);

    // Opens the port for reading and writing and scans the buses, once: 0
    // when already open; the host's error, with the handle left closed.
    Status Open() override;
    // The sense area of the last pass-through and the sense bytes it holds.
    bool GetControllerData(uint8_t** data, uint32_t* length) override;
    // status::kBadArgument for a block of no bytes or of more than 10, status::kDataTooLong for a
    // transfer beyond the data area, both with nothing sent; else the host's
    // error, 130 when the controller finds no device there (F0h), or the
    // controller's completion status (AAh when it wrote none); status::kIoDevice for a
    // command out the disk answered GOOD but took in part (the reply's data
    // length below the data phase).
    Status CommandIn(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength) override;
    Status CommandOut(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength) override;

    // One request of the port driver on the port handle, size bytes of buffer
    // going in and coming back; *returned the bytes that came back. 55 when
    // the port is not open.
    Status SendMiniport(uint8_t* buffer, uint32_t size, uint32_t* returned);

private:
    Status Command(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength, bool dataIn);
};

} // namespace veldrane
