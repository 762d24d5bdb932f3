// Vendor command 21h of the fiber-channel array: a command for one member
// disk, wrapped in 16 bytes. Byte 0 21h, byte 1 the command's byte 1 with bits
// 5-7 clear, byte 2 its operation code, byte 3 the member's address (target
// in bits 0-3, channel in bits 4-7), bytes 4-11 further bytes of the command
// placed by the translation row of its operation code, bytes 12-15 the
// transfer length in bytes, little-endian. The array rebuilds the member's
// command from it by the inverse of the row; what the row drops comes back as
// 0, or from the transfer length where a length field lost a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/Bytes.h"

namespace veldrane::sim::member {

constexpr uint8_t kOpcode = 0x21;
constexpr size_t kFlags = 1;
constexpr size_t kCommand = 2;
constexpr size_t kAddress = 3;
constexpr size_t kTransferLength = 12; // 4 bytes, little-endian
constexpr size_t kLength = 16;

inline uint8_t Channel(const Bytes& vendor) { return static_cast<uint8_t>(vendor[kAddress] >> 4); }
inline uint8_t Target(const Bytes& vendor) { return static_cast<uint8_t>(vendor[kAddress] & 0x0F); }

// The member's command rebuilt from the 16 bytes of the vendor command: 6
// bytes for the operation codes of row 00h, 10 for the others; nullopt for an
// operation code no row has.
std::optional<Bytes> Rebuild(const Bytes& vendor);

} // namespace veldrane::sim::member
