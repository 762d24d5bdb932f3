// An AMI RAID controller behind a port whose controller family is ami. The
// host sees only the controller's logical drives, as the port's devices; the
// physical disks behind it, on channels 0-15 with targets 0-15, are reached
// through the port driver's requests of IOCTL_SCSI_MINIPORT on the port
// (windows/AmiRequests.h): the pass-through of a command descriptor block to
// one disk, whose data lies at a 32-bit bus address the machine resolves, and
// the configuration commands, answered in the data area behind them. Each disk
// is a simulated SCSI device of its own (ScsiDevice.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/Bytes.h"
#include "sim/controllers/ControllerFamilies.h"
#include "sim/controllers/MemberDisks.h"
#include "sim/devices/Devices.h"

namespace veldrane::sim {

// The controller's answer to a request it does not know or cannot take.
constexpr uint8_t kAmiStatusInvalid = 0x01;

// The requests a fault can name.
enum class AmiRequestKind { Identify, IdentifyExtended, Configuration, ConfigurationExtended, PassThrough };

struct AmiDriveSpec {
    uint8_t channel = 0;
    uint8_t target = 0;
};

// A span: its drives and the blocks each gives.
struct AmiSpanSpec {
    uint32_t blocks = 0;
    std::vector<AmiDriveSpec> drives;
};

struct AmiLogicalDriveSpec {
    uint8_t raidLevel = 0;
    uint8_t state = 0x02;
    std::vector<AmiSpanSpec> spans; // each with the same number of drives
};

// How the controller answers a request instead: a completion status, a host
// error, the status left unwritten (AAh), only the first replyBytes bytes
// of its reply (configuration commands: of the data; the pass-through: of the
// whole request), or a pass-through whose sense length reads senseLength.
struct AmiFaultSpec {
    AmiRequestKind request = AmiRequestKind::PassThrough;
    std::optional<uint8_t> status;
    std::optional<uint32_t> hostError;
    bool statusUnwritten = false;
    std::optional<uint32_t> replyBytes;
    std::optional<uint8_t> senseLength;
};

struct AmiControllerSpec {
    bool extended = true; // answers A1h (mode 2); else only 05h and 07h (mode 1)
    Bytes firmware = {0x05, 0x10, 0x48, 0x54};
    Bytes bios = {0x02, 0x10, 0x31, 0x47};
    std::string productName = "Quorvel 1600";
    uint32_t memoryMB = 64;
    uint32_t modelCode = 0x0640;
    std::vector<MemberDiskSpec> members;
    std::vector<AmiLogicalDriveSpec> logicalDrives;
    std::optional<Bytes> identificationHex; // replaces the built identification reply
    std::optional<Bytes> configurationHex;  // replaces the built configuration reply
    std::vector<AmiFaultSpec> faults;       // one per request at most
};

// The rest of a "controller" object of family ami.
void ReadAmiController(const JsonNode& node, ControllerSpec& controller);

// IOCTL_SCSI_MINIPORT on the port of an AMI controller.
Status AmiMiniport(MachineState& state, const DeviceName& device, ControlCall& call);

// The controller's disks as units of the port, bus: their channel.
std::vector<DeviceUnit> AmiMembers(const ControllerSpec& controller, uint32_t port);

// The replies the controller builds: its identification in the extended
// (A1h/0Eh) or basic (05h) form, its configuration in the extended (A1h/04h)
// or basic (07h) layout.
Bytes AmiIdentificationReply(const AmiControllerSpec& controller, bool extendedForm);
Bytes AmiConfigurationReply(const AmiControllerSpec& controller, bool extendedLayout);

} // namespace veldrane::sim
