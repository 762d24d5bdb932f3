#include "adapters/ScsiAddress.h"

#include "common/Bytes.h"
#include "windows/HostErrors.h"

namespace veldrane {

namespace {
constexpr uint32_t kAddressRecordSize = 8;
} // namespace

uint32_t AskScsiAddress(DeviceHandle& handle, HostScsiAddress* address)
{
    uint8_t reply[kAddressRecordSize] = {};
    uint32_t returned = 0;
    uint32_t error = handle.Control(kIoctlScsiGetAddress, reply, 0, sizeof reply, &returned);
    if (error != 0) return error;
    if (returned < kAddressRecordSize) return host_error::kInvalidData;
    address->length = ReadLe32(reply);
    address->port = reply[4];
    address->path = reply[5];
    address->target = reply[6];
    address->lun = reply[7];
    return 0;
}

uint32_t AskScsiAddressOf(Host& host, const char* path, HostScsiAddress* address)
{
    DeviceHandle handle(host);
    uint32_t error = handle.Open(path, 0);
    if (error != 0) return error;
    return AskScsiAddress(handle, address);
}

MemberAddress PackedAddress(const HostScsiAddress& address)
{
    MemberAddress packed;
    packed.target = address.target;
    packed.channel = static_cast<uint8_t>((address.lun << 3) | (address.path & 7));
    packed.adapter = address.port;
    return packed;
}

} // namespace veldrane
