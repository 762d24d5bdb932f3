// The request of the IDAC controllers' RAID driver, reached through the
// driver's device "\\.\ZQNn" with one control code (ControlCodes.h). The
// request's first 64 bytes travel in the call, in and out; the driver reaches
// the sense area and the data area through the two 32-bit bus addresses in
// the request. The adapter keeps the sense area right behind the request and
// the data area behind that. All fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veldrane::win::idac {

#pragma pack(push, 1)

struct DriverRequest {
    uint16_t length; // kRequestLength
    uint8_t reserved1;
    uint8_t completion;   // out: kCompletionGood, kCompletionGoodToo, kCompletionNoDevice or an error
    uint8_t deviceStatus; // out: the SCSI status byte
    uint8_t channel;
    uint8_t target;
    uint8_t lun;   // 0
    uint8_t fixed; // kFixed
    uint8_t reserved2;
    uint8_t cdbLength;
    uint8_t senseLength; // the sense area's room in; the sense bytes written out
    uint32_t flags;      // kFlagsIn or kFlagsOut
    uint32_t dataLength;
    uint32_t timeout;      // seconds
    uint32_t dataAddress;  // bus address of the data area
    uint32_t senseAddress; // bus address of the sense area
    uint8_t reserved3[16];
    uint8_t cdb[16];
};

#pragma pack(pop)

static_assert(offsetof(DriverRequest, completion) == 3 && offsetof(DriverRequest, channel) == 5);
static_assert(offsetof(DriverRequest, fixed) == 8 && offsetof(DriverRequest, cdbLength) == 10);
static_assert(offsetof(DriverRequest, flags) == 12 && offsetof(DriverRequest, dataLength) == 16);
static_assert(offsetof(DriverRequest, timeout) == 20 && offsetof(DriverRequest, dataAddress) == 24);
static_assert(offsetof(DriverRequest, senseAddress) == 28 && offsetof(DriverRequest, cdb) == 48);
static_assert(sizeof(DriverRequest) == 64);

constexpr uint16_t kRequestLength = sizeof(DriverRequest);
constexpr uint32_t kMaxCdbLength = sizeof(DriverRequest::cdb);
constexpr uint8_t kFixed = 0xFF;
constexpr uint32_t kFlagsIn = 0x00010048;
constexpr uint32_t kFlagsOut = 0x00010088;
constexpr uint8_t kSenseRoom = 32;

// Where the adapter keeps the sense and data areas, from the request's start.
constexpr uint32_t kSenseOffset = sizeof(DriverRequest);    // 64
constexpr uint32_t kDataOffset = kSenseOffset + kSenseRoom; // 96

constexpr uint8_t kCompletionGood = 1;
constexpr uint8_t kCompletionGoodToo = 18;
constexpr uint8_t kCompletionNoDevice = 10;

// The vendor array library's records (host/ArrayLibrary.h), as far as the
// library reads them; all little-endian.

// The general information record of FsaGetGeneralInformation.
namespace general {
constexpr uint32_t kSize = 568;
constexpr uint32_t kBuild = 280;       // 8 bits: firmware build number
constexpr uint32_t kStage = 281;       // 8 bits: release stage code
constexpr uint32_t kMinor = 282;       // 8 bits: firmware minor version
constexpr uint32_t kMajor = 283;       // 8 bits: firmware major version
constexpr uint32_t kNumber = 284;      // 32 bits: the number the hazard rule reads
constexpr uint32_t kModelCode = 304;   // 32 bits
constexpr uint32_t kMemoryBytes = 316; // 32 bits: the controller's memory
constexpr uint32_t kProductName = 436; // UTF-16 characters up to a zero one or the record's end
} // namespace general

// The container list of FsaGetContainerList: 12-byte entries, opaque to the
// caller, in a list of 960 bytes.
namespace list {
constexpr uint32_t kSize = 960;
constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kMaxEntries = kSize / kEntrySize; // 80
} // namespace list

// The container information record of FsaGetContainerInfo.
namespace container {
constexpr uint32_t kNumber = 0;        // 8 bits: the container number
constexpr uint32_t kType = 28;         // 32 bits
constexpr uint32_t kState = 36;        // 32 bits
constexpr uint32_t kHidden = 44;       // 32 bits: non-zero, not reported
constexpr uint32_t kHostDisk = 60;     // 32 bits: the host disk number of the container
constexpr uint32_t kDiskMembers = 64;  // 32 bits: non-zero, the members are disks; zero, containers
constexpr uint32_t kSizeBytes = 72;    // 64 bits
constexpr uint32_t kConditionA = 240;  // 32 bits: RAID 5 condition flag A
constexpr uint32_t kConditionB = 256;  // 32 bits: RAID 5 condition flag B
constexpr uint32_t kMemberCount = 264; // 32 bits
constexpr uint32_t kFirstSlot = 480;   // member slot k at kFirstSlot + k * kSlotSize
constexpr uint32_t kSlotSize = 32;
constexpr uint32_t kSlotChannel = 4; // a disk member's channel
constexpr uint32_t kSlotTarget = 5;  // a disk member's target
} // namespace container

} // namespace veldrane::win::idac
