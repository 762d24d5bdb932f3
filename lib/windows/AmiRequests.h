// The requests of the AMI RAID controllers' port driver and the replies of its
// configuration commands. Both travel through IOCTL_SCSI_MINIPORT on the port,
// behind an SRB_IO_CONTROL header (Records.h), in one buffer that goes in and
// comes back; all fields are little-endian.
//
// A pass-through (command 03h) carries a command descriptor block to a device
// behind the controller, named by channel and target; its data lies elsewhere,
// at a 32-bit bus address. A configuration command (05h, 07h, or A1h with a
// sub-command) is answered in the data area that follows its 36 bytes.
#pragma once

#include "windows/Records.h"

#include <cstddef>
#include <cstdint>

namespace veldrane::win::ami {

#pragma pack(push, 1)

struct PassThroughRequest {
    SrbIoControl header;
    uint8_t command; // kCommandPassThrough
    uint8_t status;  // kStatusUnwritten in; the completion status out
    uint8_t reserved[6];
    uint8_t flags; // kFlagRequestSense, and the time-out class in bits 0-2
    uint8_t logicalDrive;
    uint8_t channel;
    uint8_t target;
    uint8_t queueTagAndAction[2];
    uint8_t cdb[10];
    uint8_t cdbLength;
    uint8_t senseLength; // the sense area's room in; the sense bytes returned out
    uint8_t sense[32];
    uint8_t scatterGatherCount;
    uint8_t deviceStatus;
    uint32_t dataAddress; // bus address of the data
    uint32_t dataLength;
};

struct ConfigRequest {
    SrbIoControl header;
    uint8_t command;
    uint8_t status; // kStatusUnwritten in; the completion status out
    uint8_t subCommand;
    uint8_t reserved[5];
};

#pragma pack(pop)

static_assert(offsetof(PassThroughRequest, command) == 28 && offsetof(PassThroughRequest, status) == 29);
static_assert(offsetof(PassThroughRequest, flags) == 36 && offsetof(PassThroughRequest, channel) == 38);
static_assert(offsetof(PassThroughRequest, cdb) == 42 && offsetof(PassThroughRequest, cdbLength) == 52);
static_assert(offsetof(PassThroughRequest, senseLength) == 53 && offsetof(PassThroughRequest, sense) == 54);
static_assert(offsetof(PassThroughRequest, dataAddress) == 88 && sizeof(PassThroughRequest) == 96);
static_assert(offsetof(ConfigRequest, subCommand) == 30 && sizeof(ConfigRequest) == 36);

constexpr uint32_t kHeaderLength = sizeof(SrbIoControl);
constexpr uint32_t kNoTimeout = 0xFFFFFFFFu;
// The header's control code of a pass-through: the direction of its data.
constexpr uint32_t kControlDataIn = 0;
constexpr uint32_t kControlDataOut = 1;

constexpr uint8_t kCommandPassThrough = 0x03;
constexpr uint8_t kCommandIdentify = 0x05;      // basic identification
constexpr uint8_t kCommandConfiguration = 0x07; // basic configuration
constexpr uint8_t kCommandExtended = 0xA1;      // with a sub-command:
constexpr uint8_t kSubIdentify = 0x0E;
constexpr uint8_t kSubConfiguration = 0x04;

constexpr uint8_t kStatusGood = 0x00;
constexpr uint8_t kStatusUnwritten = 0xAA; // what the status reads when the driver did not answer
constexpr uint8_t kStatusNoDevice = 0xF0;

constexpr uint8_t kFlagRequestSense = 0x08;
constexpr uint8_t kTimeoutClassFormat = 3;
constexpr uint8_t kTimeoutClassDownload = 2;

constexpr uint32_t kPassThroughSize = sizeof(PassThroughRequest);
constexpr uint32_t kMaxCdbLength = sizeof(PassThroughRequest::cdb);
constexpr uint32_t kSenseRoom = sizeof(PassThroughRequest::sense);

constexpr uint32_t kConfigHeaderSize = sizeof(ConfigRequest);
constexpr uint32_t kConfigDataSize = 25600;

// Extended identification (A1h/0Eh), offsets in the data area.
namespace extended {
constexpr uint32_t kFirmware = 8; // 4 bytes
constexpr uint32_t kBios = 24;    // 4 bytes
constexpr uint32_t kProductName = 40;
constexpr uint32_t kProductNameEnd = 128; // the name's field ends where the memory size begins
constexpr uint32_t kMemoryMB = 128;       // 16 bits
constexpr uint32_t kModelCode = 130;      // 16 bits
constexpr uint32_t kLength = 132;
} // namespace extended

// Basic identification (05h).
namespace basic {
constexpr uint32_t kFirmware = 4; // 4 bytes, also where the model letter is
constexpr uint32_t kMemoryMB = 11;
constexpr uint32_t kBios = 13; // 4 bytes
constexpr uint32_t kLength = 17;
} // namespace basic

// Configuration (07h in mode 1, A1h/04h in mode 2): a count, then one record
// per logical drive; a record holds its spans, each span its drives.
namespace config {
constexpr uint32_t kDriveCount = 0;
constexpr uint32_t kFirstRecord = 4;
// A record.
constexpr uint32_t kSpanCount = 0;
constexpr uint32_t kRaidLevel = 1;
constexpr uint32_t kState = 4;
constexpr uint32_t kDrivesPerSpan = 7;
constexpr uint32_t kFirstSpan = 8;
// A span.
constexpr uint32_t kSpanBlocks = 4; // 32 bits, blocks per drive
constexpr uint32_t kFirstDrive = 8;
constexpr uint32_t kDriveEntry = 2;
} // namespace config

// The two layouts of the configuration.
struct ConfigLayout {
    uint32_t recordLength;
    uint32_t spanLength;
    uint32_t maxSpans;
    bool packedAddress; // drive entry byte 1: channel in bits 4-7, target in 0-3; else byte 0 channel, byte 1 target
};
constexpr ConfigLayout kBasicLayout = {104, 24, 4, false};
constexpr ConfigLayout kExtendedLayout = {584, 72, 8, true};

constexpr uint32_t DrivesPerSpanRoom(const ConfigLayout& layout)
{
    return (layout.spanLength - config::kFirstDrive) / config::kDriveEntry;
}

} // namespace veldrane::win::ami
