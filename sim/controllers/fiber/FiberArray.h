// A fiber-channel disk array behind a port whose controller family is fiber.
// The host sees only the array's own units on the port's buses; the member
// disks behind it, on channels 0-15 with targets 0-15, are reached through
// two vendor commands the array takes on the port's path and on the paths of
// its units, whatever address and CdbLength the pass-through gives: 20h, a
// query to the array itself (its identification, its logical drive table),
// and 21h, a command for one member disk wrapped in 16 bytes (MemberCommand.h).
// Each member is a simulated SCSI device of its own (ScsiDevice.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/Bytes.h"
#include "sim/controllers/ControllerFamilies.h"
#include "sim/controllers/MemberDisks.h"
#include "sim/description/Description.h"

namespace veldrane::sim {

// One member of a logical drive's group, as the drive table lists it; it need
// not be among the array's member disks.
struct DriveMemberSpec {
    uint8_t channel = 0;
    uint8_t target = 0;
    uint32_t blocks = 0;
};

struct LogicalDriveSpec {
    uint8_t state = 0x03;
    uint8_t raidType = 0;                             // bits 0-6
    std::vector<std::vector<DriveMemberSpec>> groups; // at most 8 groups of at most 4
};

// The two queries of vendor command 20h.
enum class ArrayQuery { Identification, DriveTable };

// How the array answers a query instead of its reply: a status (with sense),
// a host error, or only the first replyBytes bytes of its reply.
struct QueryFaultSpec {
    ArrayQuery query = ArrayQuery::Identification;
    uint8_t status = 2;
    std::optional<SenseSpec> sense;
    std::optional<uint32_t> hostError;
    std::optional<uint32_t> replyBytes;
};

struct FiberArraySpec {
    uint32_t modelCode = 2;
    uint8_t firmwareMajor = 1;
    uint8_t firmwareMinor = 0;
    uint32_t memoryBytes = 64u << 20;
    std::vector<MemberDiskSpec> members;
    std::vector<LogicalDriveSpec> logicalDrives; // at most 12
    std::optional<Bytes> identificationHex;      // replaces the built identification reply
    std::optional<Bytes> driveTableHex;          // replaces the built drive table reply
    std::vector<QueryFaultSpec> queryFaults;     // one per query at most
};

// The rest of a "controller" object of family fiber.
void ReadFiberArray(const JsonNode& node, ControllerSpec& controller);

// Vendor commands 20h and 21h; every other command goes to the unit at its
// address.
std::optional<CommandOutcome> FiberPassThrough(MachineState& state, const ControllerCommand& command, Bytes* logged);

// The array's member disks as units of the port, bus: their channel.
std::vector<DeviceUnit> FiberMembers(const ControllerSpec& controller, uint32_t port);

// The replies the array builds to its queries, before the allocation length
// cuts them: the identification and the logical drive table.
Bytes IdentificationReply(const FiberArraySpec& array);
Bytes DriveTableReply(const FiberArraySpec& array);

} // namespace veldrane::sim
