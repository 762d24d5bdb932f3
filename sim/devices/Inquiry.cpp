#include "sim/devices/Inquiry.h"

#include <algorithm>

#include "common/Bytes.h"
#include "host/answers/InquiryCacheReply.h"
#include "scsi/Layout.h"

namespace veldrane::sim {

namespace {

namespace field = scsi::inquiry;

constexpr uint8_t kResponseFormat = 2;
constexpr uint8_t kDefaultInitiatorId = 7;

} // namespace

Bytes BuildInquiry(const InquiryIdentity& identity)
{
    Bytes data(identity.length, 0);
    data[field::kPeripheral] = static_cast<uint8_t>(identity.peripheralType & field::kTypeMask);
    data[field::kRemovable] = identity.removable ? field::kRemovableBit : uint8_t{0};
    data[field::kVersion] = identity.version;
    data[field::kResponseFormat] = kResponseFormat;
    data[field::kAdditionalLength] = static_cast<uint8_t>(identity.length - (field::kAdditionalLength + 1));
    PutPadded(data, field::kVendor, field::kVendorWidth, identity.vendor);
    PutPadded(data, field::kProduct, field::kProductWidth, identity.product);
    PutPadded(data, field::kRevision, field::kRevisionWidth, identity.revision);
    if (!identity.serial.empty()) {
        size_t width = std::min(field::kSerialWidth, data.size() - field::kSerial);
        PutPadded(data, field::kSerial, width, identity.serial);
    }
    return data;
}

uint8_t CacheInitiatorId(const PortSpec& port)
{
    for (uint32_t id : port.initiatorIds) {
        if (id != 0) return static_cast<uint8_t>(id);
    }
    return kDefaultInitiatorId;
}

Bytes BuildInquiryCache(const PortSpec& port)
{
    if (port.inquiryCache) return *port.inquiryCache;

    std::vector<CachedBus> buses(port.buses.size());
    for (size_t bus = 0; bus < port.buses.size(); ++bus) {
        buses[bus].initiatorId = CacheInitiatorId(port);
        for (const DeviceSpec& device : port.buses[bus].devices) {
            if (!device.cached) continue;
            buses[bus].units.push_back(CachedUnit{static_cast<uint8_t>(device.target), static_cast<uint8_t>(device.lun),
                                                  device.claimed, device.inquiry});
        }
    }
    return InquiryCacheReply(buses);
}

} // namespace veldrane::sim
