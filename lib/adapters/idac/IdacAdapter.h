// The adapter of IDAC RAID controllers, served by the maker's own RAID driver.
// It keeps one handle open on the driver's device "\\.\ZQNn" (n: the
// controller index, the number of IDAC ports before this one) from Open to
// Close and reaches the physical devices behind the controller, by channel
// and target, with the driver's one request (idac/IdacRequest.h).
//
// The hazard rule: on a host with more than 3072 MB of physical memory the
// adapter does no work with a controller unless the controller's general
// information, read through the vendor array library, carries a number above
// 4623 at byte offset 284.
#pragma once

#include "adapters/HeldHandleAdapter.h"
#include "common/Status.h"

#include <cstddef>
#include <cstdint>

namespace veldrane {

constexpr uint32_t kGeneralInformationSize = 568;
constexpr uint32_t kHazardMemoryMB = 3072;
constexpr uint32_t kHazardSafeNumber = 4623; // the number must be above it
constexpr uint32_t kHazardNumberOffset = 284;

class IdacAdapter : public HeldHandleAdapter {
public:
    IdacAdapter(const AdapterContext& context, uint32_t port, uint32_t transferSize);

    // 1 when the adapter must not be used; decided once.
    uint32_t GetHazard() override;
    // status::kOk when open; status::kHazard with the hazard. Opens the driver device and scans
    // the buses: a device that does not open leaves every command 110.
    Status Open() override;
    // The sense area of the last request, at most its 32 bytes.
    bool GetControllerData(uint8_t** data, uint32_t* length) override;
    // status::kOpenFailed without the driver device, status::kNotEnoughMemory without a data area, status::kBadArgument
    // for a block of no bytes or of more than 16, status::kDataTooLong for a transfer beyond the data area (nothing
    // sent); else the host's error, the device status, 130 when the controller finds no device there, or the completion
    // code; status::kIoDevice for a command out the disk answered GOOD but took in part (the reply's data length below
    // the data phase).
    Status CommandIn(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength) override;
    Status CommandOut(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength) override;

    // The number of IDAC ports before this adapter's port.
    uint32_t ControllerIndex() const;
    // "\\.\ZQNn" of the controller index.
    void DriverPath(char* text, std::size_t size) const;
    // The host's physical memory in MB.
    uint32_t PhysicalMemoryMB() const;
    uint32_t HazardState() const { return hazardState_; }

private:
    Status Command(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength, bool dataIn);

    uint32_t hazardState_ = kHazardUnknown;
};

} // namespace veldrane
