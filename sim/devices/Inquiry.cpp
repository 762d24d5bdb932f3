#include "sim/devices/Inquiry.h"

#include <algorithm>

#include "common/Bytes.h"
#include "scsi/Layout.h"
#include "windows/Records.h"

namespace veldrane::sim {

namespace {

namespace field = scsi::inquiry;

constexpr uint8_t kResponseFormat = 2;
constexpr uint8_t kDefaultInitiatorId = 7;

size_t AlignUp4(size_t value) { return (value + 3) & ~size_t{3}; }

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

    const size_t busCount = port.buses.size();
    Bytes cache(win::kAdapterBusInfoBusData + sizeof(win::ScsiBusData) * busCount, 0);
    cache[win::kAdapterBusInfoNumberOfBuses] = static_cast<uint8_t>(busCount);
    for (size_t bus = 0; bus < busCount; ++bus) {
        win::ScsiBusData busData{};
        busData.initiatorBusId = CacheInitiatorId(port);
        size_t previousEntry = 0;
        win::ScsiInquiryDataHeader previous{};
        for (const DeviceSpec& device : port.buses[bus].devices) {
            if (!device.cached) continue;
            const size_t entry = AlignUp4(cache.size());
            const size_t data = entry + sizeof(win::ScsiInquiryDataHeader);
            cache.resize(AlignUp4(data + device.inquiry.size()), 0);
            win::ScsiInquiryDataHeader header{};
            header.pathId = static_cast<uint8_t>(bus);
            header.targetId = static_cast<uint8_t>(device.target);
            header.lun = static_cast<uint8_t>(device.lun);
            header.deviceClaimed = device.claimed ? 1 : 0;
            header.inquiryDataLength = static_cast<uint32_t>(device.inquiry.size());
            StoreRecord(&cache[entry], header);
            std::copy(device.inquiry.begin(), device.inquiry.end(), cache.begin() + static_cast<std::ptrdiff_t>(data));
            if (busData.numberOfLogicalUnits == 0) {
                busData.inquiryDataOffset = static_cast<uint32_t>(entry);
            } else {
                previous.nextInquiryDataOffset = static_cast<uint32_t>(entry);
                StoreRecord(&cache[previousEntry], previous);
            }
            previousEntry = entry;
            previous = header;
            ++busData.numberOfLogicalUnits;
        }
        StoreRecord(&cache[win::kAdapterBusInfoBusData + sizeof(win::ScsiBusData) * bus], busData);
    }
    return cache;
}

} // namespace veldrane::sim
