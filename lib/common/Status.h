// Results: the Status type every operation of the library and its host
// returns, and the one list of the statuses it carries. A status says where it
// came from and what it is: success, a host error number (the same on every
// backend, as the Windows API numbers them), one of the library's own statuses
// of the public interface, or the SCSI status byte of a device command
// (scsi/Layout.h names those). Statuses pass up unchanged unless a rule names
// a mapping; the exports turn them into the public number (api/PublicNumber.h).
#pragma once

#include "veldrane.h"

#include <cstdint>
#include <ostream>

namespace veldrane {

enum class StatusOrigin : uint8_t { kNone, kHost, kLibrary, kDevice };

class [[nodiscard]] Status {
public:
    constexpr Status() = default;

    // A host's error number; 0 is success.
    static constexpr Status Host(uint32_t error) { return Status(StatusOrigin::kHost, error); }
    // One of the library's own statuses of the public interface; 0 is success.
    static constexpr Status Library(uint32_t code) { return Status(StatusOrigin::kLibrary, code); }
    // A device's SCSI status byte, or the completion status a RAID controller
    // reports for a device request (16 bits wide in one family); GOOD (0) is
    // success.
    static constexpr Status Device(uint16_t scsiStatus) { return Status(StatusOrigin::kDevice, scsiStatus); }

    constexpr StatusOrigin Origin() const { return origin_; }
    constexpr bool Ok() const { return origin_ == StatusOrigin::kNone; }
    // The number within its origin: for tables that name or map numbers.
    constexpr uint32_t Number() const { return number_; }

    friend constexpr bool operator==(Status a, Status b) = default;
    // "host 87", "library 1004001", "device 2", "ok": for test messages.
    friend std::ostream& operator<<(std::ostream& out, Status status);

private:
    constexpr Status(StatusOrigin origin, uint32_t number)
        : origin_(number == 0 ? StatusOrigin::kNone : origin), number_(number)
    {
    }

    StatusOrigin origin_ = StatusOrigin::kNone;
    uint32_t number_ = 0;
};

inline std::ostream& operator<<(std::ostream& out, Status status)
{
    switch (status.Origin()) {
    case StatusOrigin::kNone:
        return out << "ok";
    case StatusOrigin::kHost:
        return out << "host " << status.Number();
    case StatusOrigin::kLibrary:
        return out << "library " << status.Number();
    case StatusOrigin::kDevice:
        return out << "device " << status.Number();
    }
    return out << status.Number();
}

namespace status {

inline constexpr Status kOk{};

// Host error numbers.
inline constexpr Status kInvalidFunction = Status::Host(1);
inline constexpr Status kFileNotFound = Status::Host(2);
inline constexpr Status kPathNotFound = Status::Host(3);
inline constexpr Status kAccessDenied = Status::Host(5);
inline constexpr Status kInvalidHandle = Status::Host(6);
inline constexpr Status kNotEnoughMemory = Status::Host(ERROR_NOT_ENOUGH_MEMORY); // 8
inline constexpr Status kInvalidData = Status::Host(13);
inline constexpr Status kWriteProtect = Status::Host(19);
inline constexpr Status kNotReady = Status::Host(21);
inline constexpr Status kGenFailure = Status::Host(31);
inline constexpr Status kSharingViolation = Status::Host(32);
inline constexpr Status kNotSupported = Status::Host(50);
inline constexpr Status kDevNotExist = Status::Host(ERROR_DEV_NOT_EXIST);          // 55
inline constexpr Status kInvalidParameter = Status::Host(ERROR_INVALID_PARAMETER); // 87
inline constexpr Status kOpenFailed = Status::Host(ERROR_OPEN_FAILED);             // 110
inline constexpr Status kDiskFull = Status::Host(112);
inline constexpr Status kInsufficientBuffer = Status::Host(122);
inline constexpr Status kSemTimeout = Status::Host(121);
inline constexpr Status kInvalidName = Status::Host(123);
inline constexpr Status kModNotFound = Status::Host(ERROR_MOD_NOT_FOUND); // 126
inline constexpr Status kProcNotFound = Status::Host(127);
inline constexpr Status kDirectAccessHandle = Status::Host(ERROR_DIRECT_ACCESS_HANDLE); // 130
inline constexpr Status kAlreadyExists = Status::Host(183);
inline constexpr Status kMoreData = Status::Host(234);
inline constexpr Status kNoMoreItems = Status::Host(259);
inline constexpr Status kIoDevice = Status::Host(1117);
inline constexpr Status kBadDevice = Status::Host(ERROR_BAD_DEVICE); // 1200

// The library's own statuses.
inline constexpr Status kPassThroughRefused = Status::Library(4);
inline constexpr Status kScsiNotSupported = Status::Library(SCSI_NOT_SUPPORTED);
inline constexpr Status kNoCapability = Status::Library(SCSI_ERR_NO_CAPABILITY);
inline constexpr Status kNoLogicalDrive = Status::Library(SCSI_ERR_NO_LOGICAL_DRIVE);
inline constexpr Status kNoMemory = Status::Library(SCSI_ERR_NO_MEMORY);
inline constexpr Status kDataTooLong = Status::Library(SCSI_ERR_DATA_TOO_LONG);
inline constexpr Status kNoVolume = Status::Library(SCSI_ERR_NO_VOLUME);
inline constexpr Status kBadArgument = Status::Library(SCSI_ERR_BAD_ARGUMENT);
inline constexpr Status kNoInquiryData = Status::Library(SCSI_ERR_NO_INQUIRY_DATA);
inline constexpr Status kNoDriveLetter = Status::Library(SCSI_ERR_NO_DRIVE_LETTER);
inline constexpr Status kNotMapped = Status::Library(SCSI_ERR_NOT_MAPPED);
inline constexpr Status kNotReachable = Status::Library(SCSI_ERR_NOT_REACHABLE);
inline constexpr Status kNotInConfig = Status::Library(SCSI_ERR_NOT_IN_CONFIG);
inline constexpr Status kHazard = Status::Library(SCSI_ERR_HAZARD);

} // namespace status

} // namespace veldrane
