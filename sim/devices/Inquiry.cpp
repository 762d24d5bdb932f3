/*
 * Lays out INQUIRY data field by field in a zeroed buffer, and gathers the cached devices of a
 * port bus by bus for the cache reply builder.
 */
#include "sim/devices/Inquiry.h"

#include <algorithm>

#include "common/Bytes.h"
#include "host/answers/InquiryCacheReply.h"
#include "scsi/Layout.h"

namespace veldrane::sim {

namespace {

// The value stored in the field; scsi::inquiry::kResponseFormat is the offset it is stored at.
constexpr uint8_t kResponseFormat = 2;
constexpr uint8_t kDefaultInitiatorId = 7;

} // namespace

Bytes BuildInquiry(const InquiryIdentity& identity)
{
    Bytes data(identity.length, 0);
    data[scsi::inquiry::kPeripheral] = static_cast<uint8_t>(identity.peripheralType & scsi::inquiry::kTypeMask);
    data[scsi::inquiry::kRemovable] = identity.removable ? scsi::inquiry::kRemovableBit : uint8_t{0};
    data[scsi::inquiry::kVersion] = identity.version;
    data[scsi::inquiry::kResponseFormat] = kResponseFormat;
    // Counts the bytes after the length byte itself, which is byte 4: 96 bytes of data give 91.
    data[scsi::inquiry::kAdditionalLength] =
        static_cast<uint8_t>(identity.length - (scsi::inquiry::kAdditionalLength + 1));
    PutPadded(data, scsi::inquiry::kVendor, scsi::inquiry::kVendorWidth, identity.vendor);
    PutPadded(data, scsi::inquiry::kProduct, scsi::inquiry::kProductWidth, identity.product);
    PutPadded(data, scsi::inquiry::kRevision, scsi::inquiry::kRevisionWidth, identity.revision);
    if (!identity.serial.empty()) {
        // A short buffer cuts the serial field: 50 bytes leave 14 from byte 36, while 96 leave
        // room for the full 20. The subtraction is unsigned, so the length must reach at least the
        // serial's offset.
        size_t width = std::min(scsi::inquiry::kSerialWidth, data.size() - scsi::inquiry::kSerial);
        PutPadded(data, scsi::inquiry::kSerial, width, identity.serial);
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
    // Given bytes replace the whole reply, and the devices' cached flags then have no effect.
    if (port.inquiryCache) return *port.inquiryCache;

    // Sized by the port's buses, so a bus without cached devices still has its entry.
    std::vector<CachedBus> buses(port.buses.size());
    for (size_t bus = 0; bus < port.buses.size(); ++bus) {
        buses[bus].initiatorId = CacheInitiatorId(port);
        for (const DeviceSpec& device : port.buses[bus].devices) {
            if (!device.cached) continue;
            // Takes the INQUIRY data of the description, not of the running device, so a revision
            // changed by a download does not appear in the cache.
            buses[bus].units.push_back(CachedUnit{static_cast<uint8_t>(device.target), static_cast<uint8_t>(device.lun),
                                                  device.claimed, device.inquiry});
        }
    }
    return InquiryCacheReply(buses);
}

} // namespace veldrane::sim
