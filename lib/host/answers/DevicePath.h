// The device paths a host opens below "\\.\" and the access their control
// codes ask of a handle.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace veldrane {

enum class DeviceKind { ScsiPort, PhysicalDrive, Tape, Scanner, Volume, RaidDriver };

// number: the N of the path; for a volume the letter's character code. A
// RaidDriver is the RAID driver of the N-th IDAC controller, "\\.\ZQNn".
struct DeviceName {
    DeviceKind kind;
    uint32_t number;

    bool operator==(const DeviceName&) const = default;
};

// "\\.\SCSIn:", "\\.\PhysicalDriven", "\\.\TAPEn", "\\.\Scannern", "\\.\ZQNn"
// (n decimal without a leading zero, below 1000) and "\\.\X:", names compared
// without regard to case; nothing for any other path.
std::optional<DeviceName> ParseDevicePath(std::string_view path);

// Whether a handle opened with these access bits may send the control code.
bool ControlAllowed(uint32_t code, uint32_t access);

} // namespace veldrane
