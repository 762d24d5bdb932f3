// The host's device paths: "\\.\" followed by the name of a port, a disk, a
// scanner, a tape, a volume or the RAID driver of an IDAC controller. Each is cut to fit text (always terminated when
// size is at least 1).
#pragma once

#include <cstddef>
#include <cstdint>

namespace veldrane {

// Room for any of these paths.
constexpr std::size_t kDevicePathRoom = 32;

void PortPath(char* text, std::size_t size, uint32_t port);          // "\\.\SCSI3:"
void PhysicalDrivePath(char* text, std::size_t size, uint32_t disk); // "\\.\PhysicalDrive0"
void ScannerPath(char* text, std::size_t size, uint32_t number);     // "\\.\Scanner0"
void TapePath(char* text, std::size_t size, uint32_t number);        // "\\.\TAPE0"
void VolumePath(char* text, std::size_t size, char letter);          // "\\.\D:"
void RaidDriverPath(char* text, std::size_t size, uint32_t index);   // "\\.\ZQN0", an IDAC controller

} // namespace veldrane
