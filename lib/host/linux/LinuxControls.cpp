// Device control calls of the Linux host: the port's inquiry cache, a disk's
// address and geometry, and SCSI pass-through by SG_IO.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "host/answers/DiskReplies.h"
#include "host/answers/PassThroughBlock.h"
#include "host/linux/HostErrors.h"
#include "host/linux/LinuxHost.h"
#include "host/linux/OpenHandle.h"
#include "windows/ControlCodes.h"

namespace veldrane {

namespace {

using Kind = LinuxHost::OpenHandle::Kind;
using linux_host::ScsiUnit;

// The most sense the generic driver hands back (sb_len_wr is one byte).
constexpr std::size_t kSenseRoom = 255;
// A request without a time-out gets the generic driver's usual one.
constexpr uint32_t kDefaultTimeoutSeconds = 60;

linux_host::SgDirection SgDirectionOf(PassThroughDirection direction)
{
    if (direction == PassThroughDirection::In) return linux_host::SgDirection::FromDevice;
    return direction == PassThroughDirection::Out ? linux_host::SgDirection::ToDevice : linux_host::SgDirection::None;
}

uint32_t TimeoutMilliseconds(uint32_t seconds)
{
    if (seconds == 0) seconds = kDefaultTimeoutSeconds;
    return seconds > UINT_MAX / 1000 ? UINT_MAX : seconds * 1000;
}

// Bytes the data phase moved: the transfer length less the residual, which
// the driver may report as anything.
uint32_t Moved(uint32_t transferLength, int32_t residual)
{
    if (residual <= 0) return transferLength;
    return static_cast<uint32_t>(residual) >= transferLength ? 0 : transferLength - static_cast<uint32_t>(residual);
}

} // namespace

const ScsiUnit* LinuxHost::UnitOnPort(std::size_t port, uint8_t channel, uint8_t target, uint8_t lun) const
{
    for (const ScsiUnit& unit : snapshot_.ports[port].units) {
        const linux_host::DeviceAddress& at = unit.address;
        if (at.channel == channel && at.target == target && at.lun == lun) return &unit;
    }
    return nullptr;
}

Status LinuxHost::PassThrough(OpenHandle& open, const ScsiUnit* unit, const uint8_t* in, uint32_t inSize, uint8_t* out,
                              uint32_t outSize, uint32_t* returned)
{
    PassThroughCommand command;
    if (!ReadPassThrough(in, inSize, outSize, &command)) return Status(status::kInvalidParameter);
    if (unit == nullptr) {
        // The port names the device by its address; none there is the port
        // driver's invalid parameter, as for a target that does not answer.
        const win::ScsiPassThrough& block = command.block;
        unit = UnitOnPort(open.index, block.pathId, block.targetId, block.lun);
        if (unit == nullptr) return Status(status::kInvalidParameter);
    }
    if (unit->genericNode.empty()) return Status(status::kInvalidParameter);
    std::unique_ptr<linux_host::SgNode>& node = open.nodes[unit];
    if (!node) {
        const int error = transport_->Open(roots_.devices + "/" + unit->genericNode, &node);
        if (error != 0) return Status(linux_host::WindowsError(error == ENOENT ? ENODEV : error));
    }

    // The data go through a buffer of their own: the caller's input and
    // output may be one buffer, and the reply is written only once the
    // command is over.
    std::vector<uint8_t> data(command.transferLength);
    if (command.dataOut != nullptr) std::copy_n(command.dataOut, command.transferLength, data.begin());
    uint8_t sense[kSenseRoom] = {};
    linux_host::SgCommand sg;
    sg.cdb = command.block.cdb;
    sg.cdbLength = command.block.cdbLength;
    sg.direction = SgDirectionOf(command.direction);
    sg.data = data.data();
    sg.transferLength = command.transferLength;
    sg.sense = sense;
    sg.senseRoom = static_cast<uint8_t>(kSenseRoom);
    sg.timeoutMilliseconds = TimeoutMilliseconds(command.block.timeOutValue);
    linux_host::SgReply reply;
    const int error = node->Execute(sg, &reply);
    if (error != 0) return Status(linux_host::WindowsError(error));
    const Status failure = linux_host::CommandFailure(reply);
    if (!failure.Ok()) return failure;

    PassThroughOutcome outcome;
    outcome.scsiStatus = reply.status;
    outcome.sense = sense;
    outcome.senseLength = std::min<uint32_t>(reply.senseWritten, kSenseRoom);
    outcome.moved = Moved(command.transferLength, reply.residual);
    if (command.direction == PassThroughDirection::In) outcome.dataIn = data.data();
    *returned = WritePassThroughReply(command, outcome, out);
    return Status(status::kOk);
}

Status LinuxHost::Control(HostHandle handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                          uint32_t outSize, uint32_t* returned)
{
    uint32_t done = 0;
    if (returned != nullptr) *returned = 0;
    std::shared_ptr<OpenHandle> open = Find(handle);
    if (!open) return Status(status::kInvalidHandle);
    if (!ControlAllowed(code, open->access)) return Status(status::kAccessDenied);
    if ((in == nullptr && inSize != 0) || (out == nullptr && outSize != 0)) return Status(status::kInvalidParameter);
    const auto* input = static_cast<const uint8_t*>(in);
    auto* output = static_cast<uint8_t*>(out);
    std::lock_guard<std::mutex> use(open->use);
    Status result(status::kInvalidFunction);
    if (open->kind == Kind::Port) {
        if (code == win::kIoctlScsiGetInquiryData) {
            const std::vector<uint8_t>& cache = inquiryCaches_[open->index];
            if (outSize < cache.size()) return Status(status::kInsufficientBuffer);
            std::copy(cache.begin(), cache.end(), output);
            done = static_cast<uint32_t>(cache.size());
            result = Status(status::kOk);
        } else if (code == win::kIoctlScsiPassThrough) {
            result = PassThrough(*open, nullptr, input, inSize, output, outSize, &done);
        }
    } else if (open->kind == Kind::Disk) {
        const linux_host::DiskRef& disk = snapshot_.disks[open->index];
        const ScsiUnit& unit = snapshot_.ports[disk.port].units[disk.unit];
        if (code == win::kIoctlScsiGetAddress) {
            const DiskAddress address{static_cast<uint8_t>(disk.port), static_cast<uint8_t>(unit.address.channel),
                                      static_cast<uint8_t>(unit.address.target),
                                      static_cast<uint8_t>(unit.address.lun)};
            result = ScsiAddressReply(address, output, outSize, &done);
        } else if (code == win::kIoctlDiskGetDriveGeometry) {
            // A removable disk without a medium has no size.
            if (unit.removable && unit.sectors == 0) return Status(status::kNotReady);
            result = DriveGeometryReply(unit.sectors, unit.removable, output, outSize, &done);
        } else if (code == win::kIoctlScsiPassThrough) {
            result = PassThrough(*open, &unit, input, inSize, output, outSize, &done);
        }
    }
    if (returned != nullptr) *returned = done;
    return result;
}

} // namespace veldrane
