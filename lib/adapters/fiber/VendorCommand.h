// The fiber-channel array's vendor command: a caller's command descriptor
// block for a member disk, wrapped into the 16-byte command 21h that names the
// disk by channel and target and carries the transfer length. The array's own
// vendor commands (20h, 21h) travel unchanged. Plain functions over bytes.
#pragma once

#include <cstdint>

namespace veldrane {

constexpr uint32_t kVendorCommandLength = 16;
constexpr uint8_t kMemberCommand = 0x21;
constexpr uint8_t kArrayQuery = 0x20;

// Wraps the caller's block (cdbLength bytes of it are read; missing bytes
// count as zero) into out. False when its operation code has no translation.
bool TranslateVendorCommand(const uint8_t* cdb, uint32_t cdbLength, uint8_t channel, uint8_t target,
                            uint8_t (&out)[kVendorCommandLength]);

} // namespace veldrane
