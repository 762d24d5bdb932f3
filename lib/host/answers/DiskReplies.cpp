/*
 * Fills a zeroed Windows record for each disk query and copies it to the caller's buffer. The room
 * is checked first, so a refused query leaves both out and *returned untouched; on success
 * returned must point to a valid count.
 */
#include "host/answers/DiskReplies.h"

#include "common/Bytes.h"
#include "windows/Records.h"

namespace veldrane {

namespace {

constexpr uint32_t kTracksPerCylinder = 255;
constexpr uint32_t kSectorsPerTrack = 63;
constexpr uint32_t kBytesPerSector = 512;

} // namespace

Status ScsiAddressReply(const DiskAddress& address, uint8_t* out, uint32_t outSize, uint32_t* returned)
{
    if (out == nullptr || outSize < sizeof(win::ScsiAddress)) return Status(status::kInsufficientBuffer);
    win::ScsiAddress reply{};
    reply.length = sizeof reply;
    reply.portNumber = address.port;
    reply.pathId = address.path;
    reply.targetId = address.target;
    reply.lun = address.lun;
    StoreRecord(out, reply);
    *returned = sizeof reply;
    return Status(status::kOk);
}

Status DriveGeometryReply(uint64_t sectors, bool removable, uint8_t* out, uint32_t outSize, uint32_t* returned)
{
    if (out == nullptr || outSize < sizeof(win::DiskGeometry)) return Status(status::kInsufficientBuffer);
    win::DiskGeometry geometry{};
    // Integer division drops a partial last cylinder. One cylinder is 255 * 63 = 16065 sectors, so
    // 20000 sectors report 1 cylinder and a disk below 16065 sectors reports 0.
    geometry.cylinders = sectors / (kTracksPerCylinder * kSectorsPerTrack);
    geometry.mediaType = removable ? win::kMediaRemovable : win::kMediaFixed;
    geometry.tracksPerCylinder = kTracksPerCylinder;
    geometry.sectorsPerTrack = kSectorsPerTrack;
    geometry.bytesPerSector = kBytesPerSector;
    StoreRecord(out, geometry);
    *returned = sizeof geometry;
    return Status(status::kOk);
}

} // namespace veldrane
