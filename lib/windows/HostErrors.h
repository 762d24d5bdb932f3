// Host error numbers as the Windows API defines them, the same on every backend.
#pragma once

#include <cstdint>

namespace veldrane::host_error {

// Decimal Win32 codes, the numbers GetLastError returns; a changed value still compiles but no
// longer matches the host's.
constexpr uint32_t kInvalidFunction = 1;
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kNotEnoughMemory = 8;
constexpr uint32_t kInvalidData = 13;
constexpr uint32_t kNotReady = 21;
constexpr uint32_t kGenFailure = 31;
constexpr uint32_t kSharingViolation = 32;
constexpr uint32_t kNotSupported = 50;
constexpr uint32_t kDevNotExist = 55;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kOpenFailed = 110;
constexpr uint32_t kSemTimeout = 121;
// The buffer given is too small for the call; kMoreData instead says that more data is available
// than was returned.
constexpr uint32_t kInsufficientBuffer = 122;
constexpr uint32_t kInvalidName = 123;
constexpr uint32_t kModNotFound = 126;
constexpr uint32_t kProcNotFound = 127;
constexpr uint32_t kAlreadyExists = 183;
constexpr uint32_t kMoreData = 234;
// Marks the normal end of an enumeration, so a loop over items stops here without treating it as a
// failure.
constexpr uint32_t kNoMoreItems = 259;
constexpr uint32_t kIoDevice = 1117;

} // namespace veldrane::host_error
