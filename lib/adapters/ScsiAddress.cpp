/*
 * Asks the host for a device's SCSI address, on an open handle or by path, and packs the answer
 * into the library's three-byte form.
 */
#include "adapters/ScsiAddress.h"

#include "common/Bytes.h"
#include "common/Status.h"
#include "windows/ControlCodes.h"
#include "windows/Records.h"

namespace veldrane {

Status AskScsiAddress(DeviceHandle& handle, HostScsiAddress* address)
{
    uint8_t reply[sizeof(win::ScsiAddress)] = {};
    uint32_t returned = 0;
    Status error = handle.Control(win::kIoctlScsiGetAddress, reply, 0, sizeof reply, &returned);
    if (error != status::kOk) return error;
    win::ScsiAddress fields;
    // A short reply is refused before anything is stored, so *address keeps its old contents on
    // every failure.
    if (!LoadRecord(reply, returned, &fields)) return status::kInvalidData;
    address->length = fields.length;
    address->port = fields.portNumber;
    address->path = fields.pathId;
    address->target = fields.targetId;
    address->lun = fields.lun;
    return status::kOk;
}

Status AskScsiAddressOf(Host& host, const char* path, HostScsiAddress* address)
{
    DeviceHandle handle(host);
    Status error = handle.Open(path, 0);
    if (error != status::kOk) return error;
    return AskScsiAddress(handle, address);
}

MemberAddress PackedAddress(const HostScsiAddress& address)
{
    MemberAddress packed;
    packed.target = address.target;
    // LUN 2 on path 1 gives (2 << 3) | 1 = 17. The low three bits hold the path, which leaves five
    // for the LUN, so only LUNs 0 to 31 and paths 0 to 7 survive unchanged.
    packed.channel = static_cast<uint8_t>((address.lun << 3) | (address.path & 7));
    packed.adapter = address.port;
    return packed;
}

} // namespace veldrane
