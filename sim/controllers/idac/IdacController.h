// An IDAC RAID controller behind a port whose controller family is idac. The
// maker's RAID driver opens as "\\.\ZQNn", n counting the idac ports in port
// order from 0, and takes one request through control code 4204Ch
// (windows/IdacRequests.h): a command descriptor block for a disk behind the
// controller, by channel and target, with its sense and data areas at 32-bit
// bus addresses the machine resolves. Each disk is a simulated SCSI device of
// its own (ScsiDevice.h), on channels 0-15 with targets 0-15 (MemberDisks.h).
//
// The controller's containers and general information are read through the
// simulated vendor array library (IdacLibrary.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/ArrayLibrary.h"
#include "sim/controllers/ControllerFamilies.h"
#include "sim/controllers/MemberDisks.h"
#include "sim/devices/Devices.h"

namespace veldrane::sim {

// One container. Its 12-byte list entry carries its id; a container that is
// not listed is reached only as a member of another one.
struct IdacContainerSpec {
    uint32_t id = 0;
    bool listed = true;
    uint8_t number = 0;
    uint32_t type = 2;
    uint32_t state = 4;
    bool hidden = false;
    uint32_t hostDisk = 0xFFFFFFFFu;
    uint64_t sizeBytes = 0;
    uint32_t conditionA = 0;
    uint32_t conditionB = 1;
    std::vector<std::pair<uint8_t, uint8_t>> disks; // channel, target
    std::vector<uint32_t> containers;               // member containers by id
    std::optional<uint32_t> memberCount;            // stated instead of the members' number
};

// What a call of the vendor library answers instead; for the calls without a
// result: the call does nothing.
struct IdacLibraryFaultSpec {
    ArrayFunction function = ArrayFunction::OpenAdapter;
    uint32_t result = 0;
};

// How the driver answers a request instead: a completion code, or the
// control call fails with a host error. Nothing reaches a disk.
struct IdacDriverFaultSpec {
    std::optional<uint8_t> completion;
    std::optional<uint32_t> hostError;
};

struct IdacControllerSpec {
    bool driverDevice = true; // false: "\\.\ZQNn" answers 2
    uint32_t hazardNumber = 4624;
    uint8_t firmware[4] = {2, 5, 17, 4}; // major, minor, build, release stage
    uint32_t modelCode = 2100;
    uint32_t memoryMB = 128;
    std::string productName = "Quorvel Eta 2100";
    uint32_t stamp = 1;
    std::optional<uint32_t> listCount; // stated instead of the listed containers' number
    std::vector<MemberDiskSpec> members;
    std::vector<IdacContainerSpec> containers;
    std::vector<IdacLibraryFaultSpec> libraryFaults; // one per function at most
    std::optional<IdacDriverFaultSpec> driverFault;
};

// A function of the vendor array library by its name ("FsaOpenAdapterA", ...).
ArrayFunction ReadArrayFunction(const JsonNode& node);

// The rest of a "controller" object of family idac.
void ReadIdacController(const JsonNode& node, ControllerSpec& controller);

// The disks behind the controller as units of the port, bus: their channel.
std::vector<DeviceUnit> IdacMembers(const ControllerSpec& controller, uint32_t port);

// The port of the index-th idac controller in port order; none when there is
// no such controller.
const PortSpec* IdacPort(const MachineState& state, uint32_t index);

// Whether "\\.\ZQNn" opens.
bool IdacDriverExists(const MachineState& state, uint32_t index);

// The driver's request on "\\.\ZQNn".
Status IdacDriverRequest(MachineState& state, const DeviceName& device, ControlCall& call);

} // namespace veldrane::sim
