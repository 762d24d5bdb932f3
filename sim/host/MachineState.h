// What the simulated machine is made of at run time. The machine's mutex
// guards all of it; the device side works on it through Devices.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/ArrayLibrary.h"
#include "host/BusAddresses.h"
#include "host/answers/DevicePath.h"
#include "host/answers/RegistryKeys.h"
#include "host/answers/RegistryTree.h"
#include "sim/Request.h"
#include "sim/description/Description.h"
#include "sim/devices/DeviceUnit.h"
#include "sim/host/Files.h"

namespace veldrane::sim {

// An open file or device handle.
struct HandleEntry {
    std::string path; // a file's absolute path, or the device path as given
    bool device = false;
    DeviceName deviceName{DeviceKind::ScsiPort, 0};
    uint32_t access = 0;
    size_t position = 0; // files: where the next read or write starts
};

// The open request log file.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using LogFile = std::unique_ptr<std::FILE, CloseFile>;

struct MachineState {
    explicit MachineState(Description built) : description(std::move(built)), files(description.currentDirectory) {}

    Description description;
    RegistryTree registry;
    RegistryKeys keys{registry};
    FileStore files;
    uint64_t elapsedMilliseconds = 0; // moved by sleeps and by tests
    std::deque<Request> log;          // the latest requests, at most logLimit
    size_t logLimit = 0;              // set by the machine
    size_t logDropped = 0;            // requests dropped from the front since the last clear
    LogFile logFile;                  // where each logged request is also written, when set
    std::vector<DeviceUnit> units;    // in port, bus, target, lun order
    std::vector<DeviceUnit> members;  // disks behind the ports' controllers, unseen by the host; bus: channel
    std::map<std::uintptr_t, HandleEntry> handles;
    BusAddresses busAddresses;                    // the 32-bit addresses of buffers that requests carry
    std::set<std::uintptr_t> libraries;           // the vendor array library, loaded
    std::map<ArrayHandle, uint32_t> arrayHandles; // controllers the library opened: their port
    ArrayHandle nextArrayHandle = 0x7000;
    std::uintptr_t nextHandle = 0x100;

    uint32_t TickCount() const
    {
        return static_cast<uint32_t>((description.tickMilliseconds + elapsedMilliseconds) & 0xFFFFFFFFu);
    }
    uint32_t WallSeconds() const
    {
        return static_cast<uint32_t>((description.wallSeconds + elapsedMilliseconds / 1000) & 0xFFFFFFFFu);
    }
    const VolumeSpec* Volume(char letter) const
    {
        for (const VolumeSpec& volume : description.volumes) {
            if (volume.letter == letter) return &volume;
        }
        return nullptr;
    }
    const PortSpec* Port(uint32_t number) const
    {
        for (const PortSpec& port : description.ports) {
            if (port.number == number) return &port;
        }
        return nullptr;
    }
};

} // namespace veldrane::sim
