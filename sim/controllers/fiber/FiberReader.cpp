// The "controller" object of family fiber: the array's identity, its member
// disks, its logical drives and the faults of its queries.
#include <set>
#include <string>
#include <utility>

#include "sim/controllers/MemberDisks.h"
#include "sim/controllers/fiber/FiberArray.h"
#include "sim/description/DeviceReader.h"

namespace veldrane::sim {

namespace {

constexpr size_t kMaxDrives = 12; // records the drive table holds
constexpr size_t kMaxGroups = 8;
constexpr size_t kMaxGroupMembers = 4;

// A description may give a state by one of these words or by number. Leaving "state" out has the
// same effect as "online", since LogicalDriveSpec starts at 0x03.
constexpr std::pair<const char*, uint8_t> kDriveStates[] = {{"online", 0x03}, {"failed", 0x04}, {"offline", 0xFF}};
constexpr std::pair<const char*, ArrayQuery> kQueries[] = {{"identification", ArrayQuery::Identification},
                                                           {"driveTable", ArrayQuery::DriveTable}};

// Takes the identification either as raw bytes or as single fields and refuses a mix, since the
// raw bytes replace the built reply and the fields would not show in it. Fields left out keep the
// defaults of FiberArraySpec.
void ReadIdentity(const JsonNode& node, FiberArraySpec& array)
{
    if (auto hex = node.Optional("identificationHex")) {
        for (const char* field : {"modelCode", "firmware", "memoryMB"}) {
            if (node.Has(field)) node.Required(field).Fail("\"identificationHex\" already gives the whole reply");
        }
        array.identificationHex = hex->Hex();
        if (array.identificationHex->size() > 0xFFFF) hex->Fail("a reply longer than 65535 bytes");
    }
    if (auto model = node.Optional("modelCode")) array.modelCode = model->Unsigned(0, 0xFFFFFFFFu);
    if (auto firmware = node.Optional("firmware")) {
        firmware->ExpectObject({"major", "minor"});
        if (auto major = firmware->Optional("major"))
            array.firmwareMajor = static_cast<uint8_t>(major->Unsigned(0, 255));
        if (auto minor = firmware->Optional("minor"))
            array.firmwareMinor = static_cast<uint8_t>(minor->Unsigned(0, 255));
    }
    // The cap of 4095 keeps the shift inside 32 bits: 4095 << 20 is 4293918720, while 4096 << 20
    // would wrap to 0.
    if (auto memory = node.Optional("memoryMB")) array.memoryBytes = memory->Unsigned(0, 4095) << 20;
}

// A group's member: without "blocks", the capacity of the member disk at its
// address (0 when there is none or it has no capacity).
DriveMemberSpec ReadDriveMember(const JsonNode& node, const FiberArraySpec& array)
{
    node.ExpectObject({"channel", "target", "blocks"});
    DriveMemberSpec listed;
    listed.channel = static_cast<uint8_t>(node.Required("channel").Unsigned(0, kMaxMemberAddress));
    listed.target = static_cast<uint8_t>(node.Required("target").Unsigned(0, kMaxMemberAddress));
    // A given "blocks" wins even when it is 0, so the table can list a capacity other than the
    // member disk's own.
    if (auto blocks = node.Optional("blocks")) {
        listed.blocks = blocks->Unsigned(0, 0xFFFFFFFFu);
        return listed;
    }
    // Looks in the member disks read so far, so array.members has to be filled before any logical
    // drive is read.
    listed.blocks = MemberCapacity(array.members, listed.channel, listed.target);
    return listed;
}

LogicalDriveSpec ReadLogicalDrive(const JsonNode& node, const FiberArraySpec& array)
{
    node.ExpectObject({"state", "raidType", "groups"});
    LogicalDriveSpec drive;
    if (auto state = node.Optional("state")) {
        // A number is taken as it stands, named or not: 4 and "failed" both give 0x04, and 7 gives
        // 0x07.
        drive.state = state->IsInteger() ? static_cast<uint8_t>(state->Unsigned(0, 255))
                                         : state->Named(kDriveStates, "a number 0..255");
    }
    // The type has bits 0-6 only, so 127 is the largest value and bit 7 stays clear.
    drive.raidType = static_cast<uint8_t>(node.Required("raidType").Unsigned(0, 127));
    const JsonNode groups = node.Required("groups");
    for (const JsonNode& group : groups.Items()) {
        std::vector<DriveMemberSpec> members;
        for (const JsonNode& item : group.Items()) members.push_back(ReadDriveMember(item, array));
        if (members.empty() || members.size() > kMaxGroupMembers) group.Fail("a group has 1 to 4 members");
        drive.groups.push_back(std::move(members));
    }
    if (drive.groups.empty() || drive.groups.size() > kMaxGroups) groups.Fail("a logical drive has 1 to 8 groups");
    return drive;
}

// The raw table and the list of drives exclude each other. Neither is required: with both left
// out, the array simply has no logical drives.
void ReadLogicalDrives(const JsonNode& node, FiberArraySpec& array)
{
    if (auto hex = node.Optional("driveTableHex")) {
        if (node.Has("logicalDrives")) {
            node.Required("logicalDrives").Fail("\"driveTableHex\" already gives the whole table");
        }
        array.driveTableHex = hex->Hex();
        if (array.driveTableHex->size() > 0xFFFF) hex->Fail("a reply longer than 65535 bytes");
    }
    std::optional<JsonNode> drives = node.Optional("logicalDrives");
    if (!drives) return;
    for (const JsonNode& item : drives->Items()) array.logicalDrives.push_back(ReadLogicalDrive(item, array));
    if (array.logicalDrives.size() > kMaxDrives) drives->Fail("the drive table holds at most 12 logical drives");
}

// Reads one fault, which must be of exactly one kind. A host error or a reply length leaves status
// at its default of 2, so code that applies the fault has to look at those two optionals before it
// trusts status.
QueryFaultSpec ReadQueryFault(const JsonNode& node)
{
    node.ExpectObject({"query", "status", "sense", "busy", "hostError", "replyBytes"});
    QueryFaultSpec fault;
    fault.query = node.Required("query").Named(kQueries);
    // "status" and "sense" count as one kind because sense data accompanies a status. Status 2
    // with sense gives 1 and passes; "busy" with "replyBytes" gives 2, and a lone "query" gives 0,
    // and both are refused.
    size_t kinds = (node.Has("busy") ? 1 : 0) + (node.Has("hostError") ? 1 : 0) + (node.Has("replyBytes") ? 1 : 0) +
                   (node.Has("status") || node.Has("sense") ? 1 : 0);
    if (kinds != 1) node.Fail("give one of \"status\"/\"sense\", \"busy\", \"hostError\", \"replyBytes\"");
    if (auto busy = node.Optional("busy")) {
        if (!busy->Bool()) busy->Fail("\"busy\" is true when given");
        // 8 is the SCSI status BUSY, so "busy": true means the same as "status": 8.
        fault.status = 8;
    }
    if (auto error = node.Optional("hostError")) fault.hostError = error->Unsigned(1, 0xFFFFFFFFu);
    if (auto bytes = node.Optional("replyBytes")) fault.replyBytes = bytes->Unsigned(0, 0xFFFF);
    // Must come before the sense check below, which tests the status read here. Sense given
    // without a status passes on the default of 2. The range starts at 1 because status 0 (GOOD)
    // would be no fault.
    if (auto status = node.Optional("status")) fault.status = static_cast<uint8_t>(status->Unsigned(1, 255));
    if (auto sense = node.Optional("sense")) {
        if (fault.status != 2) sense->Fail("sense data goes with status 2 (CHECK CONDITION)");
        fault.sense = ReadSense(*sense);
    }
    return fault;
}

void ReadQueryFaults(const JsonNode& node, FiberArraySpec& array)
{
    std::set<ArrayQuery> seen;
    for (const JsonNode& item : node.Items()) {
        QueryFaultSpec fault = ReadQueryFault(item);
        // insert reports false when the query is already in the set, which keeps queryFaults at
        // one entry per query.
        if (!seen.insert(fault.query).second) item.Required("query").Fail("this query already has a fault");
        array.queryFaults.push_back(std::move(fault));
    }
}

} // namespace

// Fills a fresh spec and hands it to the controller at the end. The order matters in one place:
// the members come before the logical drives, because a drive member without "blocks" takes its
// capacity from them.
void ReadFiberArray(const JsonNode& node, ControllerSpec& controller)
{
    node.ExpectObject({"family", "portPath", "modelCode", "firmware", "memoryMB", "identificationHex", "members",
                       "logicalDrives", "driveTableHex", "queryFaults"});
    auto array = std::make_shared<FiberArraySpec>();
    if (auto portPath = node.Optional("portPath")) controller.portPath = portPath->Bool();
    ReadIdentity(node, *array);
    if (auto members = node.Optional("members")) array->members = ReadMemberDisks(*members, kMaxMemberAddress);
    ReadLogicalDrives(node, *array);
    if (auto faults = node.Optional("queryFaults")) ReadQueryFaults(*faults, *array);
    controller.fiber = std::move(array);
}

} // namespace veldrane::sim
