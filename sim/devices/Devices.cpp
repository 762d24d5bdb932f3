#include "sim/devices/Devices.h"

#include "common/Status.h"
#include "sim/Text.h"
#include "sim/controllers/idac/IdacController.h"
#include "sim/devices/DiskControls.h"
#include "sim/devices/PortDevice.h"
#include "sim/devices/ScsiPassThrough.h"
#include "sim/devices/SmartDevice.h"
#include "sim/host/Volumes.h"
#include "windows/Access.h"
#include "windows/ControlCodes.h"

namespace veldrane::sim {

namespace {

// Device names below "\\.\": prefix, decimal number, suffix.
struct PathPattern {
    std::string_view prefix;
    std::string_view suffix;
    DeviceKind kind;
};

constexpr PathPattern kPatterns[] = {
    {"SCSI", ":", DeviceKind::ScsiPort}, {"PhysicalDrive", "", DeviceKind::PhysicalDrive},
    {"TAPE", "", DeviceKind::Tape},      {"Scanner", "", DeviceKind::Scanner},
    {"ZQN", "", DeviceKind::RaidDriver},
};

struct ControlRoute {
    DeviceKind kind;
    uint32_t code;
    ControlHandler handler;
};

constexpr ControlRoute kRoutes[] = {
    {DeviceKind::ScsiPort, win::kIoctlScsiGetInquiryData, &PortInquiryData},
    {DeviceKind::ScsiPort, win::kIoctlScsiPassThrough, &PassThrough},
    {DeviceKind::ScsiPort, win::kIoctlScsiMiniport, &PortMiniport},
    {DeviceKind::PhysicalDrive, win::kIoctlScsiPassThrough, &PassThrough},
    {DeviceKind::PhysicalDrive, win::kIoctlScsiGetAddress, &ScsiAddress},
    {DeviceKind::PhysicalDrive, win::kIoctlDiskGetDriveGeometry, &DriveGeometry},
    {DeviceKind::PhysicalDrive, win::kSmartGetVersion, &SmartVersion},
    {DeviceKind::PhysicalDrive, win::kSmartSendDriveCommand, &SmartCommand},
    {DeviceKind::PhysicalDrive, win::kSmartRcvDriveData, &SmartCommand},
    {DeviceKind::Tape, win::kIoctlScsiPassThrough, &PassThrough},
    {DeviceKind::Tape, win::kIoctlScsiGetAddress, &ScsiAddress},
    {DeviceKind::Tape, win::kIoctlDiskGetDriveGeometry, &DriveGeometry},
    {DeviceKind::Scanner, win::kIoctlScsiPassThrough, &PassThrough},
    {DeviceKind::Scanner, win::kIoctlScsiGetAddress, &ScsiAddress},
    {DeviceKind::Volume, win::kIoctlScsiPassThrough, &PassThrough},
    {DeviceKind::Volume, win::kIoctlScsiGetAddress, &ScsiAddress},
    {DeviceKind::Volume, win::kIoctlVolumeGetDiskExtents, &VolumeDiskExtents},
    {DeviceKind::RaidDriver, win::kIoctlIdacRequest, &IdacDriverRequest},
};

// The number in text: decimal digits without a leading zero, below 1000.
std::optional<uint32_t> DeviceNumber(std::string_view text)
{
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    uint32_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    return number;
}

} // namespace

std::optional<DeviceName> ParseDevicePath(std::string_view path)
{
    constexpr std::string_view kDevicePrefix = "\\\\.\\";
    if (path.substr(0, kDevicePrefix.size()) != kDevicePrefix) return std::nullopt;
    std::string_view name = path.substr(kDevicePrefix.size());
    if (name.size() == 2 && name[1] == ':') {
        char letter = UpperAscii(name.substr(0, 1))[0];
        if (letter >= 'A' && letter <= 'Z') return DeviceName{DeviceKind::Volume, static_cast<uint32_t>(letter)};
        return std::nullopt;
    }
    for (const PathPattern& pattern : kPatterns) {
        if (name.size() < pattern.prefix.size() + pattern.suffix.size()) continue;
        std::string_view head = name.substr(0, pattern.prefix.size());
        std::string_view tail = name.substr(name.size() - pattern.suffix.size());
        if (!EqualsIgnoreCase(head, pattern.prefix) || !EqualsIgnoreCase(tail, pattern.suffix)) continue;
        std::optional<uint32_t> number =
            DeviceNumber(name.substr(head.size(), name.size() - head.size() - tail.size()));
        if (number) return DeviceName{pattern.kind, *number};
    }
    return std::nullopt;
}

uint32_t DeviceControl(MachineState& state, const DeviceName& device, ControlCall& call)
{
    const uint32_t needed = win::ControlAccess(call.code);
    if (((needed & win::kControlAccessRead) != 0 && (call.access & kGenericRead) == 0) ||
        ((needed & win::kControlAccessWrite) != 0 && (call.access & kGenericWrite) == 0)) {
        return status::kAccessDenied;
    }
    for (const ControlRoute& route : kRoutes) {
        if (route.kind == device.kind && route.code == call.code) return route.handler(state, device, call);
    }
    return status::kInvalidFunction;
}

} // namespace veldrane::sim
