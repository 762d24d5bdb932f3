// A Mylex RAID controller behind a port whose controller family is mylex. Its
// port driver takes requests through IOCTL_SCSI_MINIPORT on the port's path,
// each behind the host's 28-byte SRB_IO_CONTROL header: direct device
// requests (command 4), which run a command descriptor block on a disk behind
// the controller, and the controller's own commands A0h (the controller
// number) and 3Dh (enquiry). The disks sit on channels 0-15 with targets 0-15
// (MemberDisks.h); the host sees only the port's own units. Each disk is a
// simulated SCSI device of its own (ScsiDevice.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/controllers/ControllerFamilies.h"
#include "sim/controllers/MemberDisks.h"

namespace veldrane::sim {

// How the controller answers a request instead of the usual way: the control
// call fails with a host error; a completion status without running the
// request; only the first replyBytes bytes of its reply come back; the status
// word left as the request had it; or the reply's sense length stating
// senseLength whatever the sense.
struct MylexFaultSpec {
    std::optional<uint8_t> command; // the request's command code; every request when absent
    std::optional<uint32_t> hostError;
    std::optional<uint16_t> status;
    std::optional<uint32_t> replyBytes;
    bool statusUnwritten = false;
    std::optional<uint8_t> senseLength;
};

struct MylexControllerSpec {
    std::optional<uint8_t> number; // the controller number A0h must carry; any when absent
    std::vector<MemberDiskSpec> members;
    std::vector<MylexFaultSpec> faults; // the first that matches a request applies
};

// The rest of a "controller" object of family mylex.
void ReadMylexController(const JsonNode& node, ControllerSpec& controller);

// IOCTL_SCSI_MINIPORT on the port's path.
Status MylexMiniport(MachineState& state, const DeviceName& device, ControlCall& call);

// The disks behind the controller as units of the port, bus: their channel.
std::vector<DeviceUnit> MylexMembers(const ControllerSpec& controller, uint32_t port);

} // namespace veldrane::sim
