// The running Linux system as a host, answering the Windows-shaped host calls
// the way the library's Windows host answers them:
//
//   registry   "HARDWARE\DEVICEMAP\Scsi\Scsi Port <n>" for the n-th SCSI host of
//              sysfs in host number order (ports are contiguous even where the
//              kernel's host numbers have gaps), "Driver" its proc_name, one
//              "Scsi Bus <c>" per channel, "Initiator ID <id>" from this_id
//              (or, where the kernel shows none, an id no device of the host
//              has: 7 by custom); a services key per driver, without "ImagePath"
//   "\\.\SCSIn:"         the port: its inquiry cache from sysfs, and pass-through
//                        to the generic node of the addressed device by SG_IO
//   "\\.\PhysicalDriven" the n-th block device of the SCSI hosts in port,
//                        channel, target, lun order: its address, its geometry
//                        from its size, pass-through to its generic node
//   driver files         "C:\WINDOWS\System32\drivers\<driver>.sys", read as a
//                        version resource holding the module's version from
//                        sysfs, else the kernel release
//   files                names without a drive or a leading separator are
//                        files of the current directory (the definitions file)
//   no drive letters, no tapes or scanners, no vendor array library
//                        (status::kModNotFound).
//
// Sysfs is read once, when the host is made; what uses a disk (UsesOf) is
// read afresh from sysfs and proc on each call. When this process may not open a
// generic node for reading and writing, every port key answers
// status::kAccessDenied, so the library reports it instead of an empty machine. The host's
// calls may come from several threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/NullHost.h"
#include "host/answers/DevicePath.h"
#include "host/answers/RegistryKeys.h"
#include "host/answers/RegistryTree.h"
#include "host/linux/DiskUse.h"
#include "host/linux/SgTransport.h"
#include "host/linux/SysfsScan.h"

namespace veldrane {

struct LinuxHostRoots {
    std::string sysfs = "/sys";
    std::string devices = "/dev";
    std::string kernelRelease;  // empty: the running kernel's
    std::string proc = "/proc"; // mountinfo and swaps, for UsesOf
};

class LinuxHost : public NullHost {
public:
    LinuxHost(LinuxHostRoots roots, std::shared_ptr<linux_host::SgTransport> transport);
    ~LinuxHost() override;

    Status RegistryOpenKey(RegistryKey parent, const char* subkey, RegistryKey* key) override;
    Status RegistryQueryValue(RegistryKey key, const char* name, void* data, uint32_t* size) override;
    Status RegistryEnumKey(RegistryKey key, uint32_t index, char* name, uint32_t* size) override;
    Status RegistryCloseKey(RegistryKey key) override;
    Status OpenPath(const char* path, uint32_t access, uint32_t share, uint32_t disposition, HostHandle* handle,
                    bool* alreadyExisted) override;
    Status Control(HostHandle handle, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override;
    Status Read(HostHandle handle, void* data, uint32_t size, uint32_t* done) override;
    Status Write(HostHandle handle, const void* data, uint32_t size, uint32_t* done) override;
    Status FileSize(HostHandle handle, uint64_t* size) override;
    Status ClosePath(HostHandle handle) override;
    Status RemoveFile(const char* path) override;
    Status FindFile(const char* path) override;
    uint32_t SystemDirectory(char* buffer, uint32_t size) override;
    uint32_t WindowsDirectory(char* buffer, uint32_t size) override;
    uint32_t ExpandEnvironment(const char* text, char* buffer, uint32_t size) override;

    // What sysfs showed when the host was made.
    const linux_host::SysfsSnapshot& Snapshot() const { return snapshot_; }
    // Whether a generic node could not be opened for reading and writing.
    bool AccessDenied() const { return accessDenied_; }
    // What uses the disk at this address of a port now (see DiskUse.h): none
    // when nothing does, or when there is no disk there.
    std::vector<linux_host::DiskUse> UsesOf(uint8_t port, uint8_t channel, uint8_t target, uint8_t lun = 0) const;

    struct OpenHandle;

private:
    void BuildRegistry();
    std::string DriverVersion(const std::string& driver) const;
    // The contents of the driver file at path (compared without regard to case), or null.
    const std::vector<uint8_t>* DriverFile(const std::string& path) const;
    Status OpenDevice(const DeviceName& device, uint32_t access, std::shared_ptr<OpenHandle>* open);
    Status OpenFile(const std::string& path, uint32_t access, uint32_t disposition, bool* alreadyExisted,
                    std::shared_ptr<OpenHandle>* open);
    std::shared_ptr<OpenHandle> Find(HostHandle handle);
    Status PassThrough(OpenHandle& open, const linux_host::ScsiUnit* unit, const uint8_t* in, uint32_t inSize,
                       uint8_t* out, uint32_t outSize, uint32_t* returned);
    const linux_host::ScsiUnit* UnitOnPort(std::size_t port, uint8_t channel, uint8_t target, uint8_t lun) const;

    LinuxHostRoots roots_;
    std::shared_ptr<linux_host::SgTransport> transport_;
    linux_host::SysfsSnapshot snapshot_;
    bool accessDenied_ = false;
    std::vector<std::vector<uint8_t>> inquiryCaches_;                       // per port
    std::vector<std::pair<std::string, std::vector<uint8_t>>> driverFiles_; // path → contents

    std::mutex registryLock_;
    RegistryTree registry_;
    RegistryKeys keys_{registry_};

    std::mutex handleLock_;
    std::map<HostHandle, std::shared_ptr<OpenHandle>> handles_;
    HostHandle nextHandle_ = 0x100;
};

// The running system's host: sysfs at /sys, generic nodes in /dev, SG_IO.
std::shared_ptr<Host> MakeLinuxHost();

} // namespace veldrane
