// Request blocks and replies of the host's storage drivers, laid out byte for
// byte as the Windows driver kit defines them for a 32-bit host. Records are
// read from and written to buffers with LoadRecord and StoreRecord
// (common/Bytes.h), never by casting a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veldrane::win {

#pragma pack(push, 1)

// SCSI_PASS_THROUGH, 32-bit layout: the block, its sense area behind it and
// its data area further on, all in one buffer.
struct ScsiPassThrough {
    uint16_t length;
    uint8_t scsiStatus;
    uint8_t pathId;
    uint8_t targetId;
    uint8_t lun;
    uint8_t cdbLength;
    uint8_t senseInfoLength;
    uint8_t dataIn; // kScsiIoctlDataIn, kScsiIoctlDataOut or kScsiIoctlDataUnspecified
    uint8_t reserved[3];
    uint32_t dataTransferLength;
    uint32_t timeOutValue; // seconds
    uint32_t dataBufferOffset;
    uint32_t senseInfoOffset;
    uint8_t cdb[16];
};
constexpr uint8_t kScsiIoctlDataOut = 0;
constexpr uint8_t kScsiIoctlDataIn = 1;
constexpr uint8_t kScsiIoctlDataUnspecified = 2;

// SRB_IO_CONTROL: the header of a request that IOCTL_SCSI_MINIPORT hands to
// the port's miniport driver; the driver's own request follows it, Length
// bytes long.
struct SrbIoControl {
    uint32_t headerLength; // 28
    uint8_t signature[8];
    uint32_t timeout; // seconds
    uint32_t controlCode;
    uint32_t returnCode;
    uint32_t length; // bytes behind the header
};

// SCSI_ADDRESS.
struct ScsiAddress {
    uint32_t length;
    uint8_t portNumber;
    uint8_t pathId;
    uint8_t targetId;
    uint8_t lun;
};

// IOCTL_SCSI_GET_INQUIRY_DATA: SCSI_ADAPTER_BUS_INFO is a bus count followed
// (from byte 4) by one SCSI_BUS_DATA per bus; each bus's SCSI_INQUIRY_DATA
// entries are chained by offsets from the start of the reply.
struct ScsiBusData {
    uint8_t numberOfLogicalUnits;
    uint8_t initiatorBusId;
    uint8_t reserved[2];
    uint32_t inquiryDataOffset;
};
constexpr std::size_t kAdapterBusInfoNumberOfBuses = 0; // one byte
constexpr std::size_t kAdapterBusInfoBusData = 4;

struct ScsiInquiryDataHeader {
    uint8_t pathId;
    uint8_t targetId;
    uint8_t lun;
    uint8_t deviceClaimed;
    uint32_t inquiryDataLength;
    uint32_t nextInquiryDataOffset;
    // the inquiry data follow
};

// DISK_GEOMETRY.
struct DiskGeometry {
    uint64_t cylinders;
    uint32_t mediaType; // 11 removable media, 12 fixed hard disk
    uint32_t tracksPerCylinder;
    uint32_t sectorsPerTrack;
    uint32_t bytesPerSector;
};
constexpr uint32_t kMediaRemovable = 11;
constexpr uint32_t kMediaFixed = 12;

// VOLUME_DISK_EXTENTS: an extent count, then one DISK_EXTENT each from byte 8.
struct VolumeDiskExtentsHeader {
    uint32_t numberOfDiskExtents;
    uint32_t reserved;
};
struct DiskExtent {
    uint32_t diskNumber;
    uint32_t reserved;
    uint64_t startingOffset;
    uint64_t extentLength;
};

// IDE SMART: GETVERSIONINPARAMS, SENDCMDINPARAMS (without its data byte) and
// the head of SENDCMDOUTPARAMS.
struct GetVersionInParams {
    uint8_t version;
    uint8_t revision;
    uint8_t reserved;
    uint8_t ideDeviceMap;
    uint32_t capabilities;
    uint32_t reservedWords[4];
};
constexpr uint32_t kCapAtaId = 1;
constexpr uint32_t kCapAtapiId = 2;
constexpr uint32_t kCapSmartCmd = 4;

struct IdeRegisters {
    uint8_t features;
    uint8_t sectorCount;
    uint8_t sectorNumber;
    uint8_t cylinderLow;
    uint8_t cylinderHigh;
    uint8_t driveHead;
    uint8_t command;
    uint8_t reserved;
};

struct SendCmdInParams {
    uint32_t bufferSize;
    IdeRegisters registers;
    uint8_t driveNumber;
    uint8_t reserved[3];
    uint32_t reservedWords[4];
};

// The reply: buffer size, then where DRIVERSTATUS lies the drive's output
// registers in the order of IdeRegisters, then the data.
struct SendCmdOutParams {
    uint32_t bufferSize;
    IdeRegisters registers;
    uint32_t reserved;
};

// The disk configuration record (value "Information" of "SYSTEM\DISK"): a
// header whose word at byte 12 is the offset of the disk list; the list is a
// disk count, then per disk a partition count, its signature and its
// partitions.
struct DiskConfigHeader {
    uint32_t version;
    uint32_t checkSum;
    uint32_t dirtyShutdown;
    uint32_t diskInformationOffset;
    uint32_t diskInformationSize;
    uint32_t ftInformationOffset;
    uint32_t ftInformationSize;
    uint32_t ftStripeWidth;
    uint32_t ftPoolSize;
    uint32_t nameOffset;
    uint32_t nameSize;
};
struct DiskRegistryHeader {
    uint16_t numberOfDisks;
    uint16_t reserved;
};
struct DiskDescriptionHeader {
    uint16_t numberOfPartitions;
    uint16_t reserved;
    uint32_t signature;
};
struct DiskPartition {
    uint32_t ftType; // 4: not a member of a fault-tolerant set
    uint32_t ftState;
    uint64_t startingOffset;
    uint64_t length;
    uint64_t ftLength;
    uint32_t reservedLong[2];
    uint8_t driveLetter;
    uint8_t assignDriveLetter;
    uint16_t logicalNumber;
    uint16_t ftGroup;
    uint16_t ftMember;
    uint8_t modified;
    uint8_t reservedChars[3];
};
constexpr uint32_t kNotAnFtMember = 4;

#pragma pack(pop)

// Offsets and sizes from the driver kit's 32-bit layouts.
static_assert(offsetof(ScsiPassThrough, scsiStatus) == 2 && offsetof(ScsiPassThrough, pathId) == 3);
static_assert(offsetof(ScsiPassThrough, cdbLength) == 6 && offsetof(ScsiPassThrough, senseInfoLength) == 7);
static_assert(offsetof(ScsiPassThrough, dataIn) == 8 && offsetof(ScsiPassThrough, dataTransferLength) == 12);
static_assert(offsetof(ScsiPassThrough, timeOutValue) == 16 && offsetof(ScsiPassThrough, dataBufferOffset) == 20);
static_assert(offsetof(ScsiPassThrough, senseInfoOffset) == 24 && offsetof(ScsiPassThrough, cdb) == 28);
static_assert(sizeof(ScsiPassThrough) == 44);
static_assert(offsetof(SrbIoControl, timeout) == 12 && offsetof(SrbIoControl, length) == 24);
static_assert(sizeof(SrbIoControl) == 28);
static_assert(offsetof(ScsiAddress, portNumber) == 4 && offsetof(ScsiAddress, lun) == 7 && sizeof(ScsiAddress) == 8);
static_assert(offsetof(ScsiBusData, inquiryDataOffset) == 4 && sizeof(ScsiBusData) == 8);
static_assert(offsetof(ScsiInquiryDataHeader, inquiryDataLength) == 4);
static_assert(offsetof(ScsiInquiryDataHeader, nextInquiryDataOffset) == 8 && sizeof(ScsiInquiryDataHeader) == 12);
static_assert(offsetof(DiskGeometry, mediaType) == 8 && offsetof(DiskGeometry, bytesPerSector) == 20);
static_assert(sizeof(DiskGeometry) == 24);
static_assert(sizeof(VolumeDiskExtentsHeader) == 8 && offsetof(DiskExtent, startingOffset) == 8);
static_assert(sizeof(DiskExtent) == 24);
static_assert(offsetof(GetVersionInParams, capabilities) == 4 && sizeof(GetVersionInParams) == 24);
static_assert(sizeof(IdeRegisters) == 8 && offsetof(IdeRegisters, command) == 6);
static_assert(offsetof(SendCmdInParams, registers) == 4 && offsetof(SendCmdInParams, driveNumber) == 12);
static_assert(sizeof(SendCmdInParams) == 32);
static_assert(offsetof(SendCmdOutParams, registers) == 4 && sizeof(SendCmdOutParams) == 16);
static_assert(offsetof(DiskConfigHeader, diskInformationOffset) == 12 && sizeof(DiskConfigHeader) == 44);
static_assert(sizeof(DiskRegistryHeader) == 4 && sizeof(DiskDescriptionHeader) == 8);
static_assert(offsetof(DiskPartition, driveLetter) == 40 && offsetof(DiskPartition, logicalNumber) == 42);
static_assert(sizeof(DiskPartition) == 52);

} // namespace veldrane::win
