// Access and sharing bits, dispositions and drive types, values as the
// Windows API defines them.
#pragma once

#include <cstdint>

namespace veldrane {

// The longest path the Windows API takes, its terminating NUL included (MAX_PATH).
constexpr uint32_t kMaxPath = 260;

constexpr uint32_t kGenericRead = 0x80000000u;
constexpr uint32_t kGenericWrite = 0x40000000u;
constexpr uint32_t kShareRead = 1;
constexpr uint32_t kShareWrite = 2;

// Dispositions.
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kOpenAlways = 4;

// Drive types answered by GetDriveType.
constexpr uint32_t kDriveUnknown = 0;
constexpr uint32_t kDriveNoRootDir = 1;
constexpr uint32_t kDriveRemovable = 2;
constexpr uint32_t kDriveFixed = 3;
constexpr uint32_t kDriveRemote = 4;
constexpr uint32_t kDriveCdrom = 5;
constexpr uint32_t kDriveRamdisk = 6;

} // namespace veldrane
