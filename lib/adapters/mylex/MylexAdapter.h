// The adapter of Mylex RAID controllers. Commands reach the physical devices
// behind the controller as direct device requests through the host's
// miniport control call (MylexRequest.h), on one handle the adapter keeps open
// on the port. The data area holds at most 4096 bytes and follows the
// 148-byte request in the transfer buffer.
#pragma once

#include "adapters/Adapter.h"
#include "common/Status.h"
#include "windows/MylexRequests.h"

#include <cstdint>

namespace veldrane {

constexpr uint32_t kMylexBufferCapacity = win::mylex::kDataRoom;
constexpr uint32_t kNoControllerNumber = 255;
// Controller commands sent by Open.
constexpr uint8_t kMylexSetControllerNumber = 0xA0;
constexpr uint8_t kMylexControllerEnquiry = 0x3D;
constexpr uint32_t kMylexOpenDataLength = 64;

class MylexAdapter : public Adapter {
public:
    MylexAdapter(const AdapterContext& context, uint32_t port, uint32_t transferSize);
    ~MylexAdapter() override;

    // Opens the port, takes the count of open controllers as the controller
    // number and tells the controller (A0h, then 3Dh; their results do not
    // count), then scans the buses. 0 at once when open; the host error of a
    // port that does not open, with nothing counted.
    Status Open() override;
    // Closes the port and gives the controller number back. The adapter keeps
    // its port: a later Open opens it again.
    Status Close() override;
    uint8_t* GetBuffer(uint32_t allocate) override;
    // The sense area of the last device request and its returned length.
    bool GetControllerData(uint8_t** data, uint32_t* length) override;
    // status::kBadArgument for a block that is empty or longer than the request's 12
    // bytes, 130 for a channel or target beyond 15 (it would name another
    // device), status::kDataTooLong for a transfer beyond the data area, all with nothing
    // sent; else the controller's completion status (14 and 15, no device at
    // the address, as status::kDirectAccessHandle), status::kIoDevice when the controller left it unwritten, or the
    // host's error; status::kIoDevice too for a command out the disk answered GOOD but
    // took in part (the reply's transfer length below the data phase).
    Status CommandIn(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength) override;
    Status CommandOut(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength) override;

    uint32_t ControllerNumber() const { return controllerNumber_; }

private:
    // Sends a controller command with length bytes of data (at most 4096) in
    // a request block of its own; the data the controller returns come back
    // into data. The host error, else the controller's completion status
    // (status::kIoDevice when it left it unwritten), else status::kOk.
    Status ControllerCommand(uint8_t command, uint8_t* data, uint32_t length);
    Status DeviceRequest(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength, bool dataIn);

    uint32_t controllerNumber_ = kNoControllerNumber;
};

} // namespace veldrane
