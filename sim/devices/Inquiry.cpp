#include "sim/devices/Inquiry.h"

#include <algorithm>

#include "common/Bytes.h"

namespace veldrane::sim {

namespace {

constexpr size_t kBusInfoHeader = 4;
constexpr size_t kBusDataSize = 8;
constexpr size_t kEntryHeader = 12;

size_t AlignUp4(size_t value) { return (value + 3) & ~size_t{3}; }

} // namespace

Bytes BuildInquiry(const InquiryIdentity& identity) {
    Bytes data(identity.length, 0);
    data[0] = static_cast<uint8_t>(identity.peripheralType & 0x1F);
    data[1] = identity.removable ? 0x80 : 0x00;
    data[2] = identity.version;
    data[3] = 2;
    data[4] = static_cast<uint8_t>(identity.length - 5);
    PutPadded(data, 8, 8, identity.vendor);
    PutPadded(data, 16, 16, identity.product);
    PutPadded(data, 32, 4, identity.revision);
    if (!identity.serial.empty()) {
        size_t width = std::min(kInquirySerialWidth, data.size() - kInquirySerialOffset);
        PutPadded(data, kInquirySerialOffset, width, identity.serial);
    }
    return data;
}

uint8_t CacheInitiatorId(const PortSpec& port) {
    for (uint32_t id : port.initiatorIds) {
        if (id != 0) return static_cast<uint8_t>(id);
    }
    return 7;
}

Bytes BuildInquiryCache(const PortSpec& port) {
    if (port.inquiryCache) return *port.inquiryCache;

    size_t busCount = port.buses.size();
    Bytes cache(kBusInfoHeader + kBusDataSize * busCount, 0);
    cache[0] = static_cast<uint8_t>(busCount);
    for (size_t bus = 0; bus < busCount; ++bus) {
        size_t busData = kBusInfoHeader + kBusDataSize * bus;
        cache[busData + 1] = CacheInitiatorId(port);
        size_t previousEntry = 0;
        uint8_t units = 0;
        for (const DeviceSpec& device : port.buses[bus].devices) {
            if (!device.cached) continue;
            size_t entry = AlignUp4(cache.size());
            cache.resize(AlignUp4(entry + kEntryHeader + device.inquiry.size()), 0);
            cache[entry] = static_cast<uint8_t>(bus);
            cache[entry + 1] = static_cast<uint8_t>(device.target);
            cache[entry + 2] = static_cast<uint8_t>(device.lun);
            cache[entry + 3] = device.claimed ? 1 : 0;
            WriteLe32(&cache[entry + 4], static_cast<uint32_t>(device.inquiry.size()));
            std::copy(device.inquiry.begin(), device.inquiry.end(), cache.begin() + static_cast<long>(entry + kEntryHeader));
            if (units == 0) {
                WriteLe32(&cache[busData + 4], static_cast<uint32_t>(entry));
            } else {
                WriteLe32(&cache[previousEntry + 8], static_cast<uint32_t>(entry));
            }
            previousEntry = entry;
            ++units;
        }
        cache[busData] = units;
    }
    return cache;
}

} // namespace veldrane::sim#include "common/Bytes.h"

