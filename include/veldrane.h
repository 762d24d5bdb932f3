/* veldrane: access to the disks behind a host's storage adapters.
 * The flat C interface: records, status values and the exported functions.
 * Every function uses the C calling convention, takes 32-bit arguments and
 * returns a 32-bit result. Records are packed and little-endian; text fields
 * are zero-terminated inside their width. */
#ifndef VELDRANE_H
#define VELDRANE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
/* Caller and library must agree on the convention. With __cdecl the caller clears the arguments
   off the stack on 32-bit Windows, so a client whose default is another convention still links and
   returns correctly. */
#define VELDRANE_CALL __cdecl
#if defined(VELDRANE_BUILDING)
/* Set only while the library itself is being compiled. The same declarations then export the
   functions, where a client's build imports them. */
#define VELDRANE_API __declspec(dllexport)
#else
#define VELDRANE_API __declspec(dllimport)
#endif
#else
#define VELDRANE_CALL
/* Keeps the functions exported even if the library is compiled with hidden visibility as its
   default. */
#define VELDRANE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Several number spaces share this type and they overlap: 8 is both ERROR_NOT_ENOUGH_MEMORY and
   the SCSI status BUSY, so the value alone does not tell which of the two a caller has received. */
typedef uint32_t StatusCode;

/* Adapter families. */
enum AdapterClass {
    /* The numbers are spelled out because they leave the library in AdapterInfo.adapterClass, a
       plain uint32_t. Renumbering one would change the meaning of records for clients already
       compiled. */
    ADAPTER_CLASS_UNKNOWN = 0,
    ADAPTER_CLASS_AMI = 1,
    ADAPTER_CLASS_MYLEX = 2,
    ADAPTER_CLASS_FIBER = 3,
    ADAPTER_CLASS_SCSI = 4,
    ADAPTER_CLASS_IDE = 5,
    ADAPTER_CLASS_IDAC = 6
};

/* States of a logical drive, and of a disk as a member of one. */
enum LogicalDriveState {
    /* Records carry these values in uint32_t fields, not in fields of the enum type, whose size C
       leaves to the compiler; the record layout therefore does not depend on it. */
    LOGICAL_DRIVE_UNKNOWN = 0,
    LOGICAL_DRIVE_OFFLINE = 1,
    LOGICAL_DRIVE_STANDBY = 2,
    LOGICAL_DRIVE_ONLINE = 3,
    LOGICAL_DRIVE_DEGRADED = 4,
    LOGICAL_DRIVE_REBUILD = 5,
    LOGICAL_DRIVE_FAILED = 6
};

/* Status values. Besides these, a status is a host error number or the SCSI
 * status byte of a device command (2 CHECK CONDITION, 8 BUSY, ...). */
/* Host error numbers the library returns on its own (the same numbers as the
 * host's, so they are only defined when the host's headers have not). */
#ifndef ERROR_NOT_ENOUGH_MEMORY
#define ERROR_NOT_ENOUGH_MEMORY 8
#endif
#ifndef ERROR_DEV_NOT_EXIST
/* Each number has a guard of its own, so a host header that defines only some of them still works.
   The Windows headers write the value as 55L and have no such guard, so include them before this
   header, or they redefine the macro with a different text. */
#define ERROR_DEV_NOT_EXIST 55
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87
#endif
#ifndef ERROR_OPEN_FAILED
#define ERROR_OPEN_FAILED 110
#endif
#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126
#endif
#ifndef ERROR_DIRECT_ACCESS_HANDLE
#define ERROR_DIRECT_ACCESS_HANDLE 130
#endif
#ifndef ERROR_BAD_DEVICE
#define ERROR_BAD_DEVICE 1200
#endif

/* The library's own status values. */
#define SCSI_NOT_SUPPORTED 55555u
/* Decimal, unlike the hexadecimal values after it: 1004001 is 0xF51E1 and so lies below 0x100010,
   outside their range. */
#define SCSI_ERR_NO_CAPABILITY 1004001u
#define SCSI_ERR_NO_LOGICAL_DRIVE 0x100010u
#define SCSI_ERR_NO_MEMORY 0x100011u
#define SCSI_ERR_DATA_TOO_LONG 0x100012u
#define SCSI_ERR_NO_VOLUME 0x100013u
#define SCSI_ERR_BAD_ARGUMENT 0x100016u
#define SCSI_ERR_NO_INQUIRY_DATA 0x100017u
#define SCSI_ERR_NO_DRIVE_LETTER 0x100702u
#define SCSI_ERR_NOT_MAPPED 0x100703u
#define SCSI_ERR_NOT_REACHABLE 0x100704u
#define SCSI_ERR_NOT_IN_CONFIG 0x100705u
#define SCSI_ERR_HAZARD 0x100709u

/* RAID level meaning none or unknown. */
#define SCSI_RAID_LEVEL_NONE 0xFFFFu

#pragma pack(push, 1)

/* One adapter (host SCSI port). Level 1 fills bytes 0-119, level 2 0-187. */
typedef struct AdapterInfo {
    /* The fields up to memorySizeMB add up to the level 1 size: four words are 16 bytes, the four
       texts 20 + 20 + 30 + 30 = 100, and the memory size 4, which makes 120. A new field among
       them would move the level 2 part. */
    uint32_t adapterIndex;
    uint32_t adapterClass;
    uint32_t initiatorId;
    uint32_t busCount;
    char driverName[20];
    char vendorName[20];
    char driverVersion[30];
    char firmwareVersion[30];
    uint32_t memorySizeMB;
    uint32_t modelCode;   /* level 2 only */
    char adapterName[64]; /* level 2 only */
} AdapterInfo;

/* Equal to the offset of modelCode, the first field that level 1 leaves alone. The level 2 size is
   the whole record: 120 + 4 + 64 = 188. */
#define ADAPTER_INFO_LEVEL1_SIZE 120u
#define ADAPTER_INFO_LEVEL2_SIZE 188u

/* One device behind an adapter. */
typedef struct DeviceRecord {
    /* The address bytes run from target to adapter, the reverse of the argument order of the
       exported functions, so they cannot be copied across by position. */
    uint8_t target;
    uint8_t channel;
    uint8_t adapter;
    uint8_t deviceType;
    uint32_t vendorCode;
    char revision[10];
    char serialNumber[20];
    char inquiryId[40];
    /* The three texts end at byte 78, which is not a multiple of four. This field and the three
       after it are therefore unaligned; read them through the record or with memcpy, not through a
       uint32_t pointer. */
    uint32_t sizeMB;
    uint32_t volumeMask;
    uint32_t raidLevel;
    uint32_t memberState;
} DeviceRecord;

/* A member disk of a logical drive. */
typedef struct MemberAddress {
    /* Three bytes with no padding, in the same order as the address at the start of DeviceRecord. */
    uint8_t target;
    uint8_t channel;
    uint8_t adapter;
} MemberAddress;

/* One logical drive of a RAID adapter. */
typedef struct LogicalDriveInfo {
    uint32_t raidLevel;
    uint32_t state;
    /* Counted in blocks, while DeviceRecord gives megabytes. With 512-byte blocks, 32 bits reach
       just under 2 TiB. */
    uint32_t sizeBlocks;
    uint8_t target;
    uint8_t channel;
    uint8_t adapter;
    /* The byte could express 255, but members has room for 64, which is the real upper limit. */
    uint8_t memberCount;
    /* A fixed array, so the record has one size whatever the member count: 16 + 64 * 3 = 208
       bytes. */
    MemberAddress members[64];
} LogicalDriveInfo;

#pragma pack(pop)

#ifdef __cplusplus
/* C++ and C11 name the compile-time assertion differently; the macro lets the checks below run in
   clients of either language. */
#define VELDRANE_CHECK_LAYOUT(cond, text) static_assert(cond, text)
#else
#define VELDRANE_CHECK_LAYOUT(cond, text) _Static_assert(cond, text)
#endif
VELDRANE_CHECK_LAYOUT(sizeof(AdapterInfo) == 188, "AdapterInfo is 188 bytes");
/* This size is the one that reveals lost packing. With natural alignment sizeMB would move from 78
   to 80 and the record would grow to 96 bytes, while the other two records would keep their sizes. */
VELDRANE_CHECK_LAYOUT(sizeof(DeviceRecord) == 94, "DeviceRecord is 94 bytes");
VELDRANE_CHECK_LAYOUT(sizeof(LogicalDriveInfo) == 208, "LogicalDriveInfo is 208 bytes");
/* Catches what the size checks cannot, such as two fields of equal width changing places. The
   names are turned into the message, for example "AdapterInfo.busCount at 12". */
#define VELDRANE_CHECK_OFFSET(type, field, offset) \
    VELDRANE_CHECK_LAYOUT(offsetof(type, field) == (offset), #type "." #field " at " #offset)
VELDRANE_CHECK_OFFSET(AdapterInfo, adapterIndex, 0);
VELDRANE_CHECK_OFFSET(AdapterInfo, adapterClass, 4);
VELDRANE_CHECK_OFFSET(AdapterInfo, initiatorId, 8);
VELDRANE_CHECK_OFFSET(AdapterInfo, busCount, 12);
VELDRANE_CHECK_OFFSET(AdapterInfo, driverName, 16);
VELDRANE_CHECK_OFFSET(AdapterInfo, vendorName, 36);
VELDRANE_CHECK_OFFSET(AdapterInfo, driverVersion, 56);
VELDRANE_CHECK_OFFSET(AdapterInfo, firmwareVersion, 86);
VELDRANE_CHECK_OFFSET(AdapterInfo, memorySizeMB, 116);
VELDRANE_CHECK_OFFSET(AdapterInfo, modelCode, 120);
VELDRANE_CHECK_OFFSET(AdapterInfo, adapterName, 124);
VELDRANE_CHECK_OFFSET(DeviceRecord, target, 0);
VELDRANE_CHECK_OFFSET(DeviceRecord, channel, 1);
VELDRANE_CHECK_OFFSET(DeviceRecord, adapter, 2);
VELDRANE_CHECK_OFFSET(DeviceRecord, deviceType, 3);
VELDRANE_CHECK_OFFSET(DeviceRecord, vendorCode, 4);
VELDRANE_CHECK_OFFSET(DeviceRecord, revision, 8);
VELDRANE_CHECK_OFFSET(DeviceRecord, serialNumber, 18);
VELDRANE_CHECK_OFFSET(DeviceRecord, inquiryId, 38);
VELDRANE_CHECK_OFFSET(DeviceRecord, sizeMB, 78);
VELDRANE_CHECK_OFFSET(DeviceRecord, volumeMask, 82);
VELDRANE_CHECK_OFFSET(DeviceRecord, raidLevel, 86);
VELDRANE_CHECK_OFFSET(DeviceRecord, memberState, 90);
VELDRANE_CHECK_OFFSET(LogicalDriveInfo, raidLevel, 0);
VELDRANE_CHECK_OFFSET(LogicalDriveInfo, state, 4);
VELDRANE_CHECK_OFFSET(LogicalDriveInfo, sizeBlocks, 8);
VELDRANE_CHECK_OFFSET(LogicalDriveInfo, target, 12);
VELDRANE_CHECK_OFFSET(LogicalDriveInfo, channel, 13);
VELDRANE_CHECK_OFFSET(LogicalDriveInfo, adapter, 14);
VELDRANE_CHECK_OFFSET(LogicalDriveInfo, memberCount, 15);
VELDRANE_CHECK_OFFSET(LogicalDriveInfo, members, 16);

/* Exported functions. Adapter, channel and target travel as separate 32-bit
 * arguments; device-level functions use their low byte. */
VELDRANE_API StatusCode VELDRANE_CALL ScsiCountAllUnits(uint32_t* adapterCount, uint32_t* deviceCount);
/* Packed records follow one another without gaps, so record 1 starts at byte 94 of the array. A
   client in another language must step by that size. */
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetAllDrives(DeviceRecord* records, uint32_t count);
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetDriveDetails(uint32_t adapter, uint32_t channel, uint32_t target,
                                                          DeviceRecord* record);
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetAllAdapters(AdapterInfo* records, uint32_t count);
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetAdapterDetails(uint32_t adapter, AdapterInfo* info);
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetAdapterInfo(uint32_t adapter, uint32_t level, AdapterInfo* info);
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetAdapterHazard(uint32_t adapter, uint32_t* hazard);
VELDRANE_API StatusCode VELDRANE_CALL ScsiCloseAdapter(uint32_t adapter);
VELDRANE_API StatusCode VELDRANE_CALL ScsiMapAdapter(uint32_t adapterClass, uint32_t number, uint32_t* result,
                                                     uint32_t mode);
/* The low-byte rule means that a target of 0x103 addresses target 3. Here the call writes to the
   caller's buffer, hence the non-const destination; ScsiSendDeviceData takes its data from a const
   source. */
VELDRANE_API StatusCode VELDRANE_CALL ScsiIssueDeviceCmd(uint32_t adapter, uint32_t channel, uint32_t target,
                                                         const uint8_t* cdb, uint32_t cdbLength, uint8_t* destination,
                                                         uint32_t destinationLength);
VELDRANE_API StatusCode VELDRANE_CALL ScsiSendDeviceData(uint32_t adapter, uint32_t channel, uint32_t target,
                                                         const uint8_t* cdb, uint32_t cdbLength, const uint8_t* source,
                                                         uint32_t sourceLength);
VELDRANE_API StatusCode VELDRANE_CALL ScsiCountLogicalDrives(uint32_t* count);
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetLogDriveInfo(uint32_t index, LogicalDriveInfo* info);
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetRaidLevel(uint32_t adapter, uint32_t channel, uint32_t target,
                                                       uint32_t* level);
VELDRANE_API StatusCode VELDRANE_CALL ScsiDriveReadiness(uint32_t adapter, uint32_t channel, uint32_t target,
                                                         uint32_t* level);
VELDRANE_API StatusCode VELDRANE_CALL ScsiExerciseTargets(uint32_t adapter, uint32_t bus, uint32_t target,
                                                          uint32_t timeFactor);
VELDRANE_API StatusCode VELDRANE_CALL ScsiFWDownload(uint32_t adapter, uint32_t channel, uint32_t target,
                                                     const uint8_t* image, uint32_t imageLength, uint32_t vendorCode);
VELDRANE_API StatusCode VELDRANE_CALL ScsiFormatDrive(uint32_t adapter, uint32_t channel, uint32_t target);
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetSmartState(uint32_t adapter, uint32_t channel, uint32_t target,
                                                        uint32_t* state);
VELDRANE_API StatusCode VELDRANE_CALL ScsiStartDST(uint32_t adapter, uint32_t channel, uint32_t target,
                                                   uint32_t selfTestCode);
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetDstResults(uint32_t adapter, uint32_t channel, uint32_t target,
                                                        uint32_t entryIndex, uint32_t* result);
VELDRANE_API StatusCode VELDRANE_CALL ScsiCheckDSTsense(uint32_t adapter, uint32_t channel, uint32_t target,
                                                        uint32_t* percent);
VELDRANE_API StatusCode VELDRANE_CALL ScsiIsDstAvail(uint32_t adapter, uint32_t channel, uint32_t target);
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetCompletionTime(uint32_t adapter, uint32_t channel, uint32_t target,
                                                            uint32_t* time);
VELDRANE_API StatusCode VELDRANE_CALL ScsiReadLogPage32h(uint32_t adapter, uint32_t channel, uint32_t target,
                                                         uint8_t* destination, uint32_t length);
VELDRANE_API StatusCode VELDRANE_CALL ScsiWriteLogPage32h(uint32_t adapter, uint32_t channel, uint32_t target,
                                                          const uint8_t* source, uint32_t count);
/* Returns the mask itself, not a status, so the result must not be compared with the SCSI_ERR_
   values: a mask may happen to have the same bits. ScsiEncodeDriveLabel also returns a plain
   number. */
VELDRANE_API uint32_t VELDRANE_CALL ScsiGetDrivesMask(uint32_t adapter, uint32_t channel, uint32_t target);
VELDRANE_API StatusCode VELDRANE_CALL ScsiDecodeDriveMask(uint32_t mask, char* text, uint32_t length);
VELDRANE_API uint32_t VELDRANE_CALL ScsiEncodeDriveLabel(const char* label);

#ifdef __cplusplus
}
#endif

#endif
