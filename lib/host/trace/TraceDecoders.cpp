/*
 * Decodes a control call in two steps joined by a ReplyPlan. DecodeRequest picks the request's
 * layout by control code, fills the command and notes where the reply will hold its results;
 * DecodeReply later applies that plan without knowing the layout. The sense room, and where needed
 * the sense position, are taken from the request because the reply may overwrite those fields.
 * Buffer reads go through Bounded, so a short buffer yields unset values, which some callers turn
 * into 0.
 */
#include "host/trace/TraceDecoders.h"

#include "common/Bytes.h"
#include "windows/AmiRequests.h"
#include "windows/ControlCodes.h"
#include "windows/IdacRequests.h"
#include "windows/MylexRequests.h"
#include "windows/Records.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace veldrane {

namespace {

// The first `size` bytes at data; reads beyond them give nothing.
class Bounded {
public:
    // A null pointer counts as an empty buffer whatever size came with it, so no later read needs
    // its own null test.
    Bounded(const void* data, uint32_t size) : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

    // Added in 64 bits: in 32 bits, offset 0xFFFFFFFF with width 1 would wrap to 0 and pass.
    bool Holds(uint32_t offset, uint32_t width) const { return uint64_t{offset} + width <= size_; }

    // A little-endian number of 1, 2 or 4 bytes.
    std::optional<uint32_t> Le(size_t offset, uint32_t width) const
    {
        const auto at = static_cast<uint32_t>(offset);
        // Width 0 is tested by itself because Holds(0, 0) is true. It is how a default ReplyField
        // comes out as unset.
        if (width == 0 || !Holds(at, width)) return std::nullopt;
        if (width == 1) return data_[at];
        // Any width other than 1 or 2 is read as four bytes, so fields passed in must be 1, 2 or 4
        // wide for the check above to cover the read.
        return width == 2 ? ReadLe16(data_ + at) : ReadLe32(data_ + at);
    }
    std::optional<uint32_t> Le(const ReplyField& field) const { return Le(field.offset, field.width); }

    // Up to count bytes from offset, as many as there are.
    std::vector<uint8_t> Bytes(size_t offset, uint32_t count) const
    {
        // Also keeps the subtraction below from wrapping. With 44 bytes, offset 40 and count 10
        // gives the last 4 bytes.
        if (offset >= size_) return {};
        const uint32_t n = std::min<uint32_t>(count, size_ - static_cast<uint32_t>(offset));
        return std::vector<uint8_t>(data_ + offset, data_ + offset + n);
    }

private:
    const uint8_t* data_;
    uint32_t size_;
};

constexpr ReplyField FieldAt(size_t offset, size_t width)
{
    return {static_cast<uint32_t>(offset), static_cast<uint32_t>(width)};
}

void SetData(TracedCommand* command, TraceDirection direction, std::optional<uint32_t> length)
{
    // The length is set first because it decides the direction: a request that moves nothing, or
    // whose length field is cut off, is None even if it names a direction.
    command->dataLength = length.value_or(0);
    command->direction = command->dataLength == 0 ? TraceDirection::None : direction;
}

// The direction a request's field names, by the values it takes for in and out.
TraceDirection DirectionOf(std::optional<uint32_t> field, uint32_t in, uint32_t out)
{
    // An unset field compares unequal to both values and so ends as None.
    if (field == in) return TraceDirection::In;
    return field == out ? TraceDirection::Out : TraceDirection::None;
}

// A missing byte becomes 0, which looks like a real channel or target. The callers therefore test
// with Holds first and leave the address unset when the request is too short.
uint8_t Byte(const Bounded& in, size_t offset) { return static_cast<uint8_t>(in.Le(offset, 1).value_or(0)); }

// The reply comes back in the request's own layout, so the same offsets serve both sides. The
// length fields change meaning between them: first what is offered, then what was used.
ReplyPlan PassThrough(const Bounded& in, TracedCommand* command)
{
    using Block = win::ScsiPassThrough;
    command->kind = TraceKind::PassThrough;
    if (in.Holds(offsetof(Block, lun), 1)) {
        command->address = TraceAddress{Byte(in, offsetof(Block, pathId)), Byte(in, offsetof(Block, targetId)),
                                        Byte(in, offsetof(Block, lun))};
    }
    if (auto length = in.Le(offsetof(Block, cdbLength), 1)) {
        // The stated length is capped at the array's size, so that fields behind the block are not
        // shown as command bytes.
        command->cdb = in.Bytes(offsetof(Block, cdb), std::min<uint32_t>(*length, sizeof(Block::cdb)));
    }
    SetData(command, DirectionOf(in.Le(offsetof(Block, dataIn), 1), win::kScsiIoctlDataIn, win::kScsiIoctlDataOut),
            in.Le(offsetof(Block, dataTransferLength), 4));
    ReplyPlan plan;
    plan.status = FieldAt(offsetof(Block, scsiStatus), sizeof(Block::scsiStatus));
    plan.moved = FieldAt(offsetof(Block, dataTransferLength), sizeof(Block::dataTransferLength));
    plan.senseLength = FieldAt(offsetof(Block, senseInfoLength), sizeof(Block::senseInfoLength));
    // Here the request itself says where the sense data goes, so the offset is a value read from
    // it and not a fixed place in the layout.
    plan.senseOffset = in.Le(offsetof(Block, senseInfoOffset), 4).value_or(0);
    // Must be read now: after the call the same field holds the length that DecodeReply compares
    // with this room.
    plan.senseRoom = in.Le(offsetof(Block, senseInfoLength), 1).value_or(0);
    return plan;
}

ReplyPlan AmiMiniport(const Bounded& in, TracedCommand* command)
{
    using Request = win::ami::PassThroughRequest;
    command->kind = TraceKind::AmiMiniport;
    command->request = static_cast<uint8_t>(in.Le(offsetof(Request, command), 1).value_or(0));
    ReplyPlan plan;
    plan.status = FieldAt(offsetof(Request, status), sizeof(Request::status));
    // Other commands are traced with their command byte and status alone. The plan's remaining
    // fields keep width 0, so DecodeReply leaves their values unset.
    if (command->request != win::ami::kCommandPassThrough) return plan;
    if (in.Holds(offsetof(Request, target), 1)) {
        // The lun is given as 0, as only channel and target are read from this layout.
        command->address = TraceAddress{Byte(in, offsetof(Request, channel)), Byte(in, offsetof(Request, target)), 0};
    }
    if (auto length = in.Le(offsetof(Request, cdbLength), 1)) {
        command->cdb = in.Bytes(offsetof(Request, cdb), std::min(*length, win::ami::kMaxCdbLength));
    }
    // The direction is found in the header's control code, not in a field of its own.
    SetData(command,
            DirectionOf(in.Le(offsetof(Request, header.controlCode), 4), win::ami::kControlDataIn,
                        win::ami::kControlDataOut),
            in.Le(offsetof(Request, dataLength), 4));
    plan.moved = FieldAt(offsetof(Request, dataLength), sizeof(Request::dataLength));
    plan.senseLength = FieldAt(offsetof(Request, senseLength), sizeof(Request::senseLength));
    plan.senseOffset = offsetof(Request, sense);
    // Limited by the layout's fixed sense area as well as by the request, since a larger stated
    // length would run into what follows.
    plan.senseRoom = std::min(in.Le(offsetof(Request, senseLength), 1).value_or(0), win::ami::kSenseRoom);
    return plan;
}

ReplyPlan MylexMiniport(const Bounded& in, TracedCommand* command)
{
    using Request = win::mylex::DeviceRequest;
    command->kind = TraceKind::MylexMiniport;
    ReplyPlan plan;
    plan.status = FieldAt(offsetof(Request, status), sizeof(Request::status));
    const std::optional<uint32_t> code = in.Le(offsetof(Request, command), 1);
    // A request too short to hold its command byte leaves the command's request field unset rather
    // than 0.
    if (!code) return plan;
    command->request = static_cast<uint8_t>(*code);
    if (code != win::mylex::kDeviceCommand) return plan;
    if (auto address = in.Le(offsetof(Request, deviceAddress), 1)) {
        // One byte carries both numbers, the channel in the high four bits and the target in the
        // low four: 0x23 is channel 2, target 3.
        command->address = TraceAddress{static_cast<uint8_t>(*address >> 4), static_cast<uint8_t>(*address & 0x0F), 0};
    }
    if (auto length = in.Le(offsetof(Request, cdbLength), 1)) {
        command->cdb = in.Bytes(offsetof(Request, cdb), std::min<uint32_t>(*length, sizeof(Request::cdb)));
    }
    // The length field is two bytes wide here, so at most 65535 bytes can be reported.
    SetData(command, DirectionOf(in.Le(offsetof(Request, direction), 1), win::mylex::kDataIn, win::mylex::kDataOut),
            in.Le(offsetof(Request, transferLength), 2));
    plan.moved = FieldAt(offsetof(Request, transferLength), sizeof(Request::transferLength));
    plan.senseLength = FieldAt(offsetof(Request, senseLength), sizeof(Request::senseLength));
    plan.senseOffset = offsetof(Request, sense);
    plan.senseRoom = std::min<uint32_t>(in.Le(offsetof(Request, senseLength), 1).value_or(0), sizeof(Request::sense));
    return plan;
}

// Differs from the other layouts in two ways: it has a completion code beside the device status,
// and its sense bytes lie outside the reply, at an address given in the request.
ReplyPlan IdacRequest(const Bounded& in, TracedCommand* command)
{
    using Request = win::idac::DriverRequest;
    command->kind = TraceKind::IdacRequest;
    if (in.Holds(offsetof(Request, lun), 1)) {
        command->address = TraceAddress{Byte(in, offsetof(Request, channel)), Byte(in, offsetof(Request, target)),
                                        Byte(in, offsetof(Request, lun))};
    }
    if (auto length = in.Le(offsetof(Request, cdbLength), 1)) {
        command->cdb = in.Bytes(offsetof(Request, cdb), std::min(*length, win::idac::kMaxCdbLength));
    }
    SetData(command, DirectionOf(in.Le(offsetof(Request, flags), 4), win::idac::kFlagsIn, win::idac::kFlagsOut),
            in.Le(offsetof(Request, dataLength), 4));
    ReplyPlan plan;
    plan.status = FieldAt(offsetof(Request, deviceStatus), sizeof(Request::deviceStatus));
    plan.completion = FieldAt(offsetof(Request, completion), sizeof(Request::completion));
    plan.moved = FieldAt(offsetof(Request, dataLength), sizeof(Request::dataLength));
    plan.senseLength = FieldAt(offsetof(Request, senseLength), sizeof(Request::senseLength));
    plan.senseRoom = std::min<uint32_t>(in.Le(offsetof(Request, senseLength), 1).value_or(0), win::idac::kSenseRoom);
    const std::optional<uint32_t> senseAddress = in.Le(offsetof(Request, senseAddress), 4);
    // The flag records that an address was read, so an address of 0 is still passed to the host to
    // resolve and is not confused with a missing field.
    plan.senseAtBusAddress = senseAddress.has_value();
    plan.senseBusAddress = senseAddress.value_or(0);
    return plan;
}

ReplyPlan Smart(uint32_t code, const Bounded& in, TracedCommand* command)
{
    command->kind = TraceKind::Smart;
    ReplyPlan plan;
    // The version query has no drive registers to report, and its plan stays empty.
    if (code == win::kSmartGetVersion) return plan;
    constexpr size_t kRegisters = offsetof(win::SendCmdInParams, registers);
    // The count is the offset of the reserved member, so the copy holds the registers in front of
    // it and stops there.
    command->registers = in.Bytes(kRegisters, offsetof(win::IdeRegisters, reserved));
    // The other SMART code keeps direction None and length 0. Neither gets a status, as the plan
    // names no field for it.
    if (code == win::kSmartRcvDriveData) {
        SetData(command, TraceDirection::In, in.Le(offsetof(win::SendCmdInParams, bufferSize), 4));
        // The offset comes from the output structure, because this reply does not repeat the
        // request's layout.
        plan.moved = FieldAt(offsetof(win::SendCmdOutParams, bufferSize), sizeof(win::SendCmdOutParams::bufferSize));
    }
    return plan;
}

} // namespace

ReplyPlan DecodeRequest(uint32_t code, const void* in, uint32_t inSize, TracedCommand* command)
{
    const Bounded request(in, inSize);
    command->code = code;
    switch (code) {
    case win::kIoctlScsiPassThrough:
        return PassThrough(request, command);
    case win::kIoctlScsiMiniport: {
        // Both layouts start with the same header; behind it the AMI request
        // has its command byte, never 0, where the Mylex request has reserved
        // bytes left 0.
        const std::optional<uint32_t> first = request.Le(sizeof(win::SrbIoControl), 1);
        // A miniport request that ends with its header cannot be told apart and is traced as a
        // plain control call.
        if (!first) break;
        return *first != 0 ? AmiMiniport(request, command) : MylexMiniport(request, command);
    }
    case win::kIoctlIdacRequest:
        return IdacRequest(request, command);
    case win::kSmartGetVersion:
    case win::kSmartSendDriveCommand:
    case win::kSmartRcvDriveData:
        return Smart(code, request, command);
    default:
        break;
    }
    command->kind = TraceKind::Control;
    // An empty plan makes DecodeReply read nothing, which suits codes whose reply layout is not
    // known here.
    return {};
}

void DecodeReply(const ReplyPlan& plan, const void* out, uint32_t outSize, uint32_t returned, Host& host,
                 TracedCommand* command)
{
    // The smaller size counts: bytes past returned may be left from before the call. With 512
    // bytes of room and 20 returned, a field at offset 24 stays unset.
    const Bounded reply(out, std::min(outSize, returned));
    command->status = reply.Le(plan.status);
    command->completion = reply.Le(plan.completion);
    command->moved = reply.Le(plan.moved);
    const std::optional<uint32_t> stated = reply.Le(plan.senseLength);
    // A room of 0 covers the layouts without a sense area as well as requests that offered none.
    if (!stated || *stated == 0 || plan.senseRoom == 0) return;
    if (!plan.senseAtBusAddress) {
        // The reply's length may exceed what was offered: stated 32 with room for 18 copies 18
        // bytes, or fewer if the reply ends earlier.
        command->sense = reply.Bytes(plan.senseOffset, std::min(*stated, plan.senseRoom));
        return;
    }
    const auto* sense = static_cast<const uint8_t*>(host.FromBusAddress(plan.senseBusAddress));
    // No Bounded guards this memory, so the cap by the request's room is the one limit on the
    // read. An address the host cannot map leaves the sense empty.
    if (sense != nullptr) command->sense.assign(sense, sense + std::min(*stated, plan.senseRoom));
}

} // namespace veldrane
