/*
 * Answers the miniport requests sent to the port of an AMI controller. AmiMiniport reads one
 * command byte and hands the call to the pass-through, which runs a command descriptor block on a
 * member disk, or to the configuration commands, which reply from the controller's description.
 * Both paths check the buffers first, work on a local copy of the request and consult the
 * controller's faults before sending that copy back. Data read from a disk does not travel in the
 * copy: it goes straight into the caller's output buffer, so the two paths count their returned
 * bytes differently.
 */
#include "sim/controllers/ami/AmiController.h"

#include <algorithm>
#include <cstring>

#include "common/Bytes.h"
#include "common/Status.h"
#include "sim/devices/HostDevices.h"
#include "sim/devices/ScsiDevice.h"
#include "windows/AmiRequests.h"

namespace veldrane::sim {

namespace {

using namespace win::ami;

// Null means the request is answered normally. The pointer leads into controller.faults and lives
// only as long as that list stays unchanged.
const AmiFaultSpec* FaultOf(const AmiControllerSpec& controller, AmiRequestKind request)
{
    for (const AmiFaultSpec& fault : controller.faults) {
        if (fault.request == request) return &fault;
    }
    return nullptr;
}

// The request's header as the port driver takes it: 28 bytes, and a length
// that stays inside both buffers.
bool Acceptable(const ControlCall& call, uint32_t requestSize)
{
    // Both sizes are tested before LoadRecord reads the header from call.in.
    if (call.inSize < requestSize || call.outSize < requestSize) return false;
    const auto header = LoadRecord<win::SrbIoControl>(call.in);
    // The sum is taken in 64 bits so that a huge length cannot wrap: 28 + FFFFFFF0h would be 12 in
    // 32 bits and pass.
    return header.headerLength == kHeaderLength &&
           uint64_t{kHeaderLength} + header.length <= std::min(call.inSize, call.outSize);
}

// Whether length bytes at data lie inside the size bytes at buffer.
bool Inside(const uint8_t* data, uint32_t length, const uint8_t* buffer, uint32_t size)
{
    const auto start = reinterpret_cast<uintptr_t>(data);
    const auto first = reinterpret_cast<uintptr_t>(buffer);
    // Written with subtractions so that no sum can wrap; start - first <= size must be tested
    // before size - (start - first) is formed. With size 100 and data at offset 90, a length of 10
    // passes and 11 does not.
    return data != nullptr && start >= first && start - first <= size && length <= size - (start - first);
}

// Sends back the first returned bytes of the answer.
void Reply(ControlCall& call, const Bytes& answer, uint32_t returned)
{
    // The count is cut to the output buffer and to the answer, so the copy neither overruns
    // call.out nor reads past the answer.
    returned = std::min<uint32_t>({returned, call.outSize, static_cast<uint32_t>(answer.size())});
    std::copy_n(answer.begin(), returned, call.out);
    call.returned = returned;
}

// Sends back the request; the bytes returned may count more than it (the
// data of a pass-through, the reply area of a configuration command).
Status Answered(ControlCall& call, const Bytes& request, uint32_t returned)
{
    Reply(call, request, returned);
    // Reply has cut the count to the bytes it copied; this puts back the larger one, limited by
    // the output buffer alone. The bytes behind the request are those already in call.out, such as
    // the data RunOnDisk stored there.
    call.returned = std::min(returned, call.outSize);
    return status::kOk;
}

// A configuration command the controller knows: kind selects the fault that may change the answer,
// reply is the data area built for it.
struct Asked {
    AmiRequestKind kind;
    Bytes reply;
};

// Finds the command's kind and builds its reply in one step. Nothing comes back for an unknown
// command, which AnswerConfiguration turns into kAmiStatusInvalid.
std::optional<Asked> ConfigurationAsked(const AmiControllerSpec& controller, const ConfigRequest& request)
{
    switch (request.command) {
    case kCommandIdentify:
        return Asked{AmiRequestKind::Identify, AmiIdentificationReply(controller, false)};
    case kCommandConfiguration:
        return Asked{AmiRequestKind::Configuration, AmiConfigurationReply(controller, false)};
    case kCommandExtended:
        // A basic controller refuses the extended commands, while an extended one still answers
        // the two basic commands above.
        if (!controller.extended) return std::nullopt;
        if (request.subCommand == kSubIdentify) {
            return Asked{AmiRequestKind::IdentifyExtended, AmiIdentificationReply(controller, true)};
        }
        if (request.subCommand == kSubConfiguration) {
            return Asked{AmiRequestKind::ConfigurationExtended, AmiConfigurationReply(controller, true)};
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Applies the faults in order: a host error ends the call before anything is written, an unwritten
// status returns the bare request, and the others change the status or the data.
Status AnswerConfiguration(const AmiControllerSpec& controller, ControlCall& call)
{
    if (!Acceptable(call, kConfigHeaderSize)) return status::kInvalidParameter;
    auto request = LoadRecord<ConfigRequest>(call.in);
    std::optional<Asked> asked = ConfigurationAsked(controller, request);
    // An unknown command has no kind, so no fault can apply to it.
    const AmiFaultSpec* fault = asked ? FaultOf(controller, asked->kind) : nullptr;
    if (fault && fault->hostError) return Status::Host(*fault->hostError);
    Bytes answer(sizeof request, 0);
    if (fault && fault->statusUnwritten) {
        // The request comes back as it went, and nothing else.
        StoreRecord(answer.data(), request);
        return Answered(call, answer, call.outSize);
    }
    // Moving the reply out leaves asked itself engaged, so the test on the next line still tells a
    // known command from an unknown one.
    Bytes reply = asked ? std::move(asked->reply) : Bytes{};
    request.status = asked ? kStatusGood : kAmiStatusInvalid;
    if (fault && fault->status) {
        // A failed command returns its request alone, without data.
        request.status = *fault->status;
        reply.clear();
    }
    // Only the data is shortened, not the request in front of it: a 100-byte reply with replyBytes
    // 40 becomes 40 bytes, and with 200 it stays at 100.
    if (fault && fault->replyBytes) reply.resize(std::min<size_t>(reply.size(), *fault->replyBytes));
    StoreRecord(answer.data(), request);
    answer.insert(answer.end(), reply.begin(), reply.end());
    // Reply, not Answered: the data is part of the answer here, so the count is what was really
    // copied. A reply too long for the output buffer is cut there and still succeeds.
    Reply(call, answer, static_cast<uint32_t>(answer.size()));
    return status::kOk;
}

// The completion status, sense and data of the disk at the request's address.
void RunOnDisk(MachineState& state, uint32_t port, PassThroughRequest& request, const Bytes& cdb, uint8_t* data,
               CommandOutcome* outcome)
{
    // A missing disk is a completed request with its own status, not a host error; outcome stays
    // as the caller made it.
    DeviceUnit* disk = MemberOnPort(state, port, request.channel, request.target);
    if (disk == nullptr) {
        request.status = kStatusNoDevice;
        return;
    }
    const bool dataIn = request.header.controlCode == kControlDataIn;
    const uint32_t length = request.dataLength;
    // The length test also keeps a null data pointer from being used, since the caller resolves
    // data only for a nonzero length.
    const Bytes sent = !dataIn && length != 0 ? Bytes(data, data + length) : Bytes{};
    *outcome = RunCommand(*disk, cdb, sent, dataIn ? length : 0, state.elapsedMilliseconds);
    // On a host error the request stays untouched, because the caller returns the error without
    // sending a reply.
    if (!outcome->hostError.Ok()) return;
    request.status = outcome->status;
    // Sense longer than the request's room is cut, and senseLength gives the bytes kept.
    const auto senseBytes = static_cast<uint32_t>(std::min<size_t>(outcome->sense.size(), kSenseRoom));
    std::copy_n(outcome->sense.begin(), senseBytes, request.sense);
    request.senseLength = static_cast<uint8_t>(senseBytes);
    if (dataIn) {
        // Writes into the caller's output buffer. It relies on the outcome holding no more than
        // the length bytes given to RunCommand as room.
        std::copy(outcome->data.begin(), outcome->data.end(), data);
    } else {
        // The data length comes back as the bytes the disk took.
        request.dataLength = DataOutMoved(*outcome, length);
    }
}

// Checks the request, resolves its data, then lets a fault or the disk decide the answer. Invalid
// buffers and host errors end the call with no reply; other failures come back as a status inside
// the request.
Status AnswerPassThrough(MachineState& state, uint32_t port, const AmiControllerSpec& controller, ControlCall& call)
{
    if (!Acceptable(call, kPassThroughSize)) return status::kInvalidParameter;
    auto request = LoadRecord<PassThroughRequest>(call.in);
    const uint32_t control = request.header.controlCode;
    const uint32_t length = request.dataLength;
    // The length is capped so that an oversized cdbLength does not read past the field; the
    // request is still refused further down.
    const Bytes cdb(request.cdb, request.cdb + std::min<uint32_t>(request.cdbLength, kMaxCdbLength));
    // These fields are filled before the address check and the faults, so they describe the
    // command even when the call fails.
    call.request->command = cdb;
    if (length != 0 && control == kControlDataIn) call.request->direction = DataDirection::In;
    if (length != 0 && control == kControlDataOut) call.request->direction = DataDirection::Out;
    call.request->transferLength = length;
    call.request->dataOffset = static_cast<uint32_t>(sizeof request); // where the library puts it
    // The data lies where its bus address leads, inside the buffer the data
    // travels in.
    uint8_t* data = nullptr;
    if (length != 0) {
        data = static_cast<uint8_t*>(state.busAddresses.FromBus(request.dataAddress));
        const bool in = control == kControlDataIn;
        // Data to be read must lie in the output buffer, other data in the input buffer. A null
        // address fails here too.
        if (!Inside(data, length, in ? call.out : call.in, in ? call.outSize : call.inSize)) {
            return status::kInvalidParameter;
        }
        if (!in) call.request->dataOffset = static_cast<uint32_t>(data - call.in); // where it is
    }
    const AmiFaultSpec* fault = FaultOf(controller, AmiRequestKind::PassThrough);
    if (fault && fault->hostError) return Status::Host(*fault->hostError);
    // By default the whole output buffer counts as returned, because data read from the disk lies
    // in it behind the request.
    uint32_t returned = call.outSize;
    if (fault && fault->replyBytes) returned = *fault->replyBytes;
    Bytes answer(sizeof request, 0);
    if (fault && fault->statusUnwritten) {
        // The request comes back as it went.
        StoreRecord(answer.data(), request);
        return Answered(call, answer, returned);
    }
    // Cleared so that the length the caller sent does not come back as sense when no disk supplies
    // any.
    request.senseLength = 0;
    if (fault && fault->status) {
        // The disk does not run the command when a fault sets the status.
        request.status = *fault->status;
    } else if (cdb.empty() || request.cdbLength > kMaxCdbLength || control > kControlDataOut) {
        request.status = kAmiStatusInvalid;
    } else {
        CommandOutcome outcome;
        RunOnDisk(state, port, request, cdb, data, &outcome);
        if (!outcome.hostError.Ok()) return outcome.hostError;
    }
    // Set after the disk has run, so it replaces the real length while the sense bytes stay as
    // they are.
    if (fault && fault->senseLength) request.senseLength = *fault->senseLength;
    StoreRecord(answer.data(), request);
    return Answered(call, answer, returned);
}

} // namespace

Status AmiMiniport(MachineState& state, const DeviceName& device, ControlCall& call)
{
    // The port must exist and have an AMI controller; neither pointer is tested here.
    const AmiControllerSpec& controller = *state.Port(device.number)->controller->ami;
    // The input must reach past the command byte, since the next line reads it before either path
    // has checked its own size.
    if (call.inSize <= offsetof(PassThroughRequest, command)) return status::kInvalidParameter;
    if (call.in[offsetof(PassThroughRequest, command)] == kCommandPassThrough) {
        return AnswerPassThrough(state, device.number, controller, call);
    }
    return AnswerConfiguration(controller, call);
}

std::vector<DeviceUnit> AmiMembers(const ControllerSpec& controller, uint32_t port)
{
    return MemberDiskUnits(controller.ami->members, port);
}

} // namespace veldrane::sim
