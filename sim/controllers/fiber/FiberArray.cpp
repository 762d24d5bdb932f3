/*
 * Answers the vendor commands a fiber array accepts. FiberPassThrough sorts them by opcode: a
 * query is answered from the array's description, while a member command is unpacked and run on
 * one disk behind the array. Any other command is left to the caller. Query replies are built in
 * zeroed buffers or taken from given bytes, and a fault can then shorten or replace them.
 */
#include "sim/controllers/fiber/FiberArray.h"

#include <algorithm>

#include "common/Bytes.h"
#include "scsi/Layout.h"
#include "sim/controllers/fiber/MemberCommand.h"
#include "sim/devices/HostDevices.h"
#include "sim/devices/ScsiCommand.h"

namespace veldrane::sim {

namespace {

// Vendor command 20h: a query to the array. Byte 2 the query code, bytes 7-8
// the allocation length, big-endian.
namespace query {
constexpr uint8_t kOpcode = 0x20;
constexpr size_t kCode = 2;
constexpr size_t kAllocation = 7;
constexpr uint8_t kIdentification = 0x1C;
constexpr uint8_t kDriveTable = 0x61;
} // namespace query

// The replies, little-endian.
namespace identification {
constexpr size_t kModel = 0; // 4 bytes
constexpr size_t kFirmwareMajor = 4;
constexpr size_t kFirmwareMinor = 5;
constexpr size_t kMemoryBytes = 24; // 4 bytes
constexpr size_t kLength = 128;
} // namespace identification

namespace table {
constexpr size_t kDriveCount = 8;
constexpr size_t kFirstRecord = 12;
// Room for 8 groups: 4 + 8 * 52 = 420.
constexpr size_t kRecordBytes = 420;
// A record.
constexpr size_t kState = 0;
constexpr size_t kRaidType = 1;
constexpr size_t kGroupCount = 2;
constexpr size_t kGroups = 4;
// Room for 4 members: 4 + 4 * 12 = 52.
constexpr size_t kGroupBytes = 52;
// A group.
constexpr size_t kMemberCount = 0;
constexpr size_t kMembers = 4;
constexpr size_t kMemberBytes = 12;
// A member.
constexpr size_t kChannel = 0;
constexpr size_t kTarget = 1;
constexpr size_t kBlocks = 8; // 4 bytes
} // namespace table

// Null means the query is answered normally.
const QueryFaultSpec* FaultOf(const FiberArraySpec& array, ArrayQuery asked)
{
    for (const QueryFaultSpec& fault : array.queryFaults) {
        if (fault.query == asked) return &fault;
    }
    return nullptr;
}

// Builds the full reply first, then applies the fault for that query, and last cuts the reply to
// what the host asked for.
CommandOutcome AnswerQuery(const FiberArraySpec& array, const ControllerCommand& c)
{
    ArrayQuery asked = ArrayQuery::Identification;
    Bytes reply;
    switch (c.cdbField[query::kCode]) {
    case query::kIdentification:
        reply = array.identificationHex ? *array.identificationHex : IdentificationReply(array);
        break;
    case query::kDriveTable:
        asked = ArrayQuery::DriveTable;
        reply = array.driveTableHex ? *array.driveTableHex : DriveTableReply(array);
        break;
    default:
        // An unknown query code is refused before the faults are consulted, so no fault can change
        // this answer.
        return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kInvalidFieldInCdb);
    }
    if (const QueryFaultSpec* fault = FaultOf(array, asked)) {
        if (fault->replyBytes) {
            // A limit above the reply's size leaves it whole.
            reply.resize(std::min<size_t>(reply.size(), *fault->replyBytes));
        } else {
            CommandOutcome refused;
            // Without a host error the code passed is 0, and the fault's status and sense carry
            // the refusal.
            refused.hostError = Status::Host(fault->hostError.value_or(0));
            refused.status = fault->status;
            if (fault->sense) refused.sense = FixedSense(fault->sense->key, fault->sense->asc, fault->sense->ascq);
            return refused;
        }
    }
    // The allocation length is big-endian, unlike the replies: bytes 01h A4h ask for 420.
    return DataIn(reply, ReadBe(&c.cdbField[query::kAllocation], 2), c.room);
}

// The disk's address and its command both come out of the array's own command. The address is
// looked up first, so a missing disk is reported even when the inner command is malformed too.
CommandOutcome RunOnMember(MachineState& state, const ControllerCommand& c)
{
    DeviceUnit* member = MemberOnPort(state, c.port, member::Channel(c.cdbField), member::Target(c.cdbField));
    if (member == nullptr) return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kLogicalUnitNotSupported);
    std::optional<Bytes> command = member::Rebuild(c.cdbField);
    if (!command) return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kInvalidFieldInCdb);
    // The disk's outcome is passed on unchanged, its sense and any host error included.
    return RunCommand(*member, *command, c.dataOut, c.room, c.now);
}

} // namespace

Bytes IdentificationReply(const FiberArraySpec& array)
{
    Bytes reply(identification::kLength, 0);
    WriteLe32(&reply[identification::kModel], array.modelCode);
    reply[identification::kFirmwareMajor] = array.firmwareMajor;
    reply[identification::kFirmwareMinor] = array.firmwareMinor;
    WriteLe32(&reply[identification::kMemoryBytes], array.memoryBytes);
    return reply;
}

// Places records, groups and members at fixed distances without checking for room. The description
// must keep to 8 groups of 4 members: a ninth group would start at offset 420, where the next
// record begins.
Bytes DriveTableReply(const FiberArraySpec& array)
{
    using namespace table;
    Bytes reply(kFirstRecord + array.logicalDrives.size() * kRecordBytes, 0);
    reply[kDriveCount] = static_cast<uint8_t>(array.logicalDrives.size());
    for (size_t i = 0; i < array.logicalDrives.size(); ++i) {
        const LogicalDriveSpec& drive = array.logicalDrives[i];
        // The second record starts at 12 + 420 = 432.
        uint8_t* record = &reply[kFirstRecord + i * kRecordBytes];
        record[kState] = drive.state;
        record[kRaidType] = drive.raidType;
        record[kGroupCount] = static_cast<uint8_t>(drive.groups.size());
        for (size_t g = 0; g < drive.groups.size(); ++g) {
            uint8_t* group = record + kGroups + g * kGroupBytes;
            group[kMemberCount] = static_cast<uint8_t>(drive.groups[g].size());
            for (size_t m = 0; m < drive.groups[g].size(); ++m) {
                const DriveMemberSpec& listed = drive.groups[g][m];
                // Within a record, the second member of the third group lies at 4 + 2 * 52 + 4 +
                // 12 = 124, and its blocks at 132.
                uint8_t* entry = group + kMembers + m * kMemberBytes;
                entry[kChannel] = listed.channel;
                entry[kTarget] = listed.target;
                WriteLe32(entry + kBlocks, listed.blocks);
            }
        }
    }
    return reply;
}

// Returns nothing when the command is not one of the array's own; logged is then left alone.
std::optional<CommandOutcome> FiberPassThrough(MachineState& state, const ControllerCommand& command, Bytes* logged)
{
    // Must come before the opcode is read. The handlers index the field without checking its size
    // themselves.
    if (command.cdbField.size() < member::kLength) return std::nullopt;
    const uint8_t opcode = command.cdbField[0];
    if (opcode != query::kOpcode && opcode != member::kOpcode) return std::nullopt;
    // The array's firmware knows its vendor commands are 16 bytes long.
    *logged = command.cdbField;
    // The controller must be a fiber array, as its description is used without a test.
    if (opcode == query::kOpcode) return AnswerQuery(*command.controller.fiber, command);
    return RunOnMember(state, command);
}

std::vector<DeviceUnit> FiberMembers(const ControllerSpec& controller, uint32_t port)
{
    return MemberDiskUnits(controller.fiber->members, port);
}

} // namespace veldrane::sim
