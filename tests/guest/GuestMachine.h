// The machine the guest stage builds (tests/guest/guest.sh) and the kernel's
// own view of it, read without the library: sysfs, bare SG_IO on the generic
// nodes, and the kernel's trace of every command dispatched to a device. The
// checks take their expectations from here and from the SCSI standards, never
// from what the library answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace veldrane::guest {

// scsi_debug's parameters as guest.sh loads it: two hosts whose disks the sd
// driver takes (so they are block devices, \\.\PhysicalDriveN), then one host
// added while the SCSI bus probed no drivers, whose disks have only generic
// nodes and still hold their power-on unit attention. Every device answers
// INQUIRY with the same identity: scsi_debug keeps one module-wide copy and
// answers every host from it (see guest.sh for what was measured).
constexpr uint32_t kHostsWithDisks = 2;
constexpr uint32_t kHosts = 3;
constexpr uint32_t kTargetsPerHost = 2;
constexpr uint32_t kBlocks = 16384; // dev_size_mb=8 in 512-byte blocks
constexpr uint32_t kBlockLength = 512;
constexpr const char* kVendor = "SEAGATE ";          // INQUIRY bytes 8-15
constexpr const char* kProduct = "ST318404LW      "; // bytes 16-31
constexpr const char* kRevision = "B001";            // bytes 32-35
constexpr const char* kDriver = "scsi_debug";        // the hosts' proc_name

// One SCSI device as sysfs shows it.
struct KernelDevice {
    uint32_t host = 0;
    uint32_t channel = 0;
    uint32_t target = 0;
    uint32_t lun = 0;
    std::string generic; // "/dev/sg3", empty when none
    std::string block;   // "sda", empty when no disk driver took it
};

// The SCSI host numbers in ascending order: the library's adapter n is the
// n-th of them.
std::vector<uint32_t> KernelHosts();
// A host's driver name (proc_name).
std::string HostDriver(uint32_t host);
// Every SCSI device, in host, channel, target, lun order.
std::vector<KernelDevice> KernelDevices();
// The device at lun 0 of (adapter, channel, target) in the library's numbering;
// fails the calling test when there is none.
KernelDevice DeviceOf(uint32_t adapter, uint32_t channel, uint32_t target);
// A binary sysfs attribute of a device ("inquiry", "vpd_pg80").
std::vector<uint8_t> DeviceAttribute(const KernelDevice& device, const char* name);

// A command sent by bare SG_IO: open the generic node, one ioctl, close.
struct SgAnswer {
    int error = 0; // errno of the open or the ioctl, 0 when the device answered
    uint8_t status = 0;
    uint16_t hostStatus = 0;
    std::vector<uint8_t> sense;
    std::vector<uint8_t> data; // data in: the bytes the device moved
};
enum class Direction { None, In, Out };
SgAnswer SgCommand(const std::string& node, const std::vector<uint8_t>& cdb, Direction direction,
                   std::vector<uint8_t> data);
// The same on a generic node the caller keeps open.
SgAnswer SgCommandOn(int fd, const std::vector<uint8_t>& cdb, Direction direction, std::vector<uint8_t> data);
// Sense key, additional sense code and qualifier of fixed or descriptor sense.
struct SenseTriple {
    uint8_t key = 0, asc = 0, ascq = 0;
    bool operator==(const SenseTriple&) const = default;
};
SenseTriple SenseOf(const std::vector<uint8_t>& sense);

// The kernel's scsi trace events (tracefs): every command the midlayer handed
// to a device, with its command bytes, and how it completed.
struct TracedCommand {
    uint32_t host = 0, channel = 0, target = 0, lun = 0;
    std::vector<uint8_t> cdb;
    std::string status; // "GOOD", "CHECK_CONDITION", ... (SAM_STAT_ dropped)
};
class KernelTrace {
public:
    // Starts recording with an empty buffer.
    KernelTrace();
    // Stops recording.
    ~KernelTrace();
    KernelTrace(const KernelTrace&) = delete;
    KernelTrace& operator=(const KernelTrace&) = delete;
    // The completed commands recorded so far, oldest first, of one device or
    // of all.
    std::vector<TracedCommand> Commands() const;
    std::vector<TracedCommand> CommandsTo(const KernelDevice& device) const;
};

std::string Hex(const std::vector<uint8_t>& bytes);
// A command as "cdb hex -> STATUS", for readable comparisons.
std::vector<std::string> Shown(const std::vector<TracedCommand>& commands);

// The directory of this program (where the guest stage put the loader, the
// libraries, the other programs and the example files).
std::string ProgramDirectory();

// A program of the guest stage run as a user runs it: through the loader
// beside it, in a fresh working directory holding the bundled catalog and the
// image it names (CATALOG.DAT, ST318404-B002.bin), with `input` as its
// standard input. `arguments` go to the shell as written.
struct ProgramRun {
    int exitCode = -1;
    std::string output; // standard output, and standard error too when merged
    std::string errors; // standard error when not merged
};
ProgramRun RunBesideThis(const std::string& program, const std::string& arguments, const std::string& input,
                         bool mergeErrors);

} // namespace veldrane::guest
