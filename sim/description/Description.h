// The host description read from JSON: what the simulated machine is made of.
// The reader (DescriptionReader.h) fills it; the machine derives its registry,
// files and device replies from it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/ArrayLibrary.h"
#include "host/answers/RegistryTree.h"
#include "scsi/Layout.h"
#include "sim/Bytes.h"
#include "sim/controllers/Controller.h"

namespace veldrane::sim {

// A refused description: place is a JSON pointer ("/ports/0/driver") or
// "line:column" for malformed text.
struct DescriptionError : std::runtime_error {
    DescriptionError(std::string where, const std::string& what) : std::runtime_error(what), place(std::move(where)) {}
    std::string place;
};

struct RegistryEditSpec {
    std::string place; // where the edit stands in the description
    std::string key;   // below HKEY_LOCAL_MACHINE
    bool removeKey = false;
    std::vector<RegistryValue> values;
    std::vector<std::string> removeValues;
};

// Sense data of a fault: fixed format with this key and additional sense code.
struct SenseSpec {
    uint8_t key = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
};

// A fault a device shows instead of its normal answer. It matches a command by
// operation code (any when absent); it lets the first `after` matching
// commands the device receives go by, then applies as long as it has times
// left (always when absent). The first fault of the list that applies is used.
struct FaultSpec {
    std::optional<uint8_t> opcode;
    uint32_t after = 0;
    std::optional<uint32_t> times;
    uint8_t status = 2;                // SCSI status byte of the answer
    std::optional<SenseSpec> sense;    // with status 2: the sense data kept for the command
    std::optional<uint32_t> hostError; // instead of an answer: the control call fails with this error
    bool vanish = false;               // the device stops answering from this command on
    std::optional<Bytes> data;         // instead of its own answer: GOOD with these data-in bytes
    // The command runs with at most this many bytes of its data phase (the
    // first of its data out, or room for as many data in) and answers GOOD.
    std::optional<uint32_t> shortTransfer;
};

// ATA failure prediction of an IDE disk: the output registers its SMART
// answers carry (4Fh/C2h normally, F4h/2Ch when a failure is predicted).
struct SmartSpec {
    uint8_t cylinderLow = 0x4F;
    uint8_t cylinderHigh = 0xC2;
};

// Readiness at power-on: the device is becoming ready for this long after the
// machine starts, or it never becomes ready.
struct ReadinessSpec {
    uint32_t becomingReadySeconds = 0;
    bool never = false; // needs manual intervention: not ready, whatever the clock says
};

// FORMAT UNIT: how long a format whose status comes back at once (IMMED)
// keeps the device busy; a format without IMMED is done when its status comes.
struct FormatSpec {
    uint32_t seconds = 0;
};

// Where a segment of a downloaded image lands: at its buffer offset, or at its
// buffer id times the segment size (plus its offset).
enum class SegmentAddress { Offset, BufferId };

// An image a drive accepts, known by its length and CRC-32, and the revision
// the drive reports once it runs it.
struct AcceptedImage {
    uint32_t bytes = 0;
    uint32_t crc32 = 0;
    std::string revision;
};

// Firmware download by WRITE BUFFER. A complete image is taken (with images
// listed: only one of them); the device is then becoming ready for the
// activation time, and reports the new revision once it is ready.
struct FirmwareSpec {
    uint32_t activationSeconds = 0;
    std::optional<std::string> nextRevision; // the revision after a download
    std::optional<uint32_t> revisionOffset;  // or: the image's 4 bytes at this offset
    std::vector<AcceptedImage> images;       // or: the images taken, each with its revision; empty: any image
    std::optional<uint32_t> imageBytes;      // a complete image; with it images may come in segments
    SegmentAddress segments = SegmentAddress::Offset;
    uint32_t segmentBytes = 32768;
};

// A mode page: its code byte (PS clear; it comes from savable), its length
// byte and its parameters. saved and changeable have the same length.
struct ModePageSpec {
    uint8_t code = 0;
    Bytes defaults;
    Bytes saved;
    Bytes changeable; // bits a MODE SELECT may change
    bool savable = true;
};

struct LogParameterSpec {
    uint16_t code = 0;
    uint8_t control = 0;
    Bytes value;
};

// A log page as parameters in ascending code order; flags are the upper bits
// of its code byte as given.
struct LogPageSpec {
    uint8_t code = 0;
    uint8_t flags = 0;
    std::vector<LogParameterSpec> parameters;
};

// One result of the self-test results log page.
struct SelfTestResultSpec {
    uint8_t code = 0;   // the self-test code that started it
    uint8_t result = 0; // the SELF-TEST RESULTS value
    uint8_t segment = 0;
    uint16_t powerOnHours = 0;
    uint64_t failureAddress = ~uint64_t{0};
    SenseSpec sense;
};

// The device's self-test: how long each test runs, how every test the device
// runs ends, and the results it already holds (most recent first).
struct SelfTestSpec {
    uint32_t shortSeconds = 120;
    uint32_t extendedSeconds = 1800;
    uint8_t result = 0;
    uint8_t segment = 0;
    uint64_t failureAddress = ~uint64_t{0};
    SenseSpec sense;              // of a failed test in its log entry
    uint32_t powerOnHours = 1000; // at the machine's start
    std::vector<SelfTestResultSpec> log;
};

struct DeviceSpec {
    std::string place; // where the device stands in the description
    uint32_t target = 0;
    uint32_t lun = 0;
    Bytes inquiry; // the device's whole INQUIRY data
    bool cached = true;
    bool claimed = true;
    std::optional<uint32_t> capacityBlocks; // blocks of 512 bytes; READ CAPACITY refused without
    std::optional<uint32_t> number;         // the N of its host path; numbered in order when absent
    std::optional<char> volume;             // CD-ROM: the volume letter of its host path
    bool hostPath = true;                   // false: reachable only through its port
    bool notReady = false;                  // no medium: media commands fail with NOT READY
    bool ata = false;                       // an IDE device (also every device of an IDE port)
    std::optional<SmartSpec> smart;         // IDE: answers SMART
    std::vector<FaultSpec> faults;
    std::optional<uint32_t> vanishAfter; // stops answering after this many commands
    ReadinessSpec readiness;
    FormatSpec format;                      // FORMAT UNIT, answered by disks with a capacity
    std::optional<FirmwareSpec> firmware;   // WRITE BUFFER downloads answered
    std::vector<ModePageSpec> modePages;    // ascending codes
    std::vector<LogPageSpec> logPages;      // ascending codes, without 00h
    std::optional<Bytes> supportedLogPages; // the codes page 00h lists; derived when absent
    std::optional<SelfTestSpec> selfTest;   // SEND DIAGNOSTIC self-tests answered
    uint8_t PeripheralType() const
    {
        return inquiry.size() > scsi::inquiry::kPeripheral
                   ? static_cast<uint8_t>(inquiry[scsi::inquiry::kPeripheral] & scsi::inquiry::kTypeMask)
                   : scsi::inquiry::kTypeMask; // no device type
    }
    bool Removable() const
    {
        return inquiry.size() > scsi::inquiry::kRemovable &&
               (inquiry[scsi::inquiry::kRemovable] & scsi::inquiry::kRemovableBit) != 0;
    }
};

struct BusSpec {
    std::vector<DeviceSpec> devices;
};

struct PortSpec {
    uint32_t number = 0;
    std::optional<std::string> driver;
    std::vector<uint32_t> initiatorIds;
    std::vector<BusSpec> buses;
    std::optional<Bytes> inquiryCache;        // replaces the derived cache bytes
    std::optional<ControllerSpec> controller; // absent: a port as its driver makes it
};

enum class VolumeType { Fixed, Removable, Cdrom, Remote, Ramdisk };

struct ExtentSpec {
    uint32_t disk = 0;   // the N of "\\.\PhysicalDriveN"
    uint64_t offset = 0; // bytes
    uint64_t length = 0; // bytes
};

// The SCSI address a device path answers (IOCTL_SCSI_GET_ADDRESS).
struct ScsiAddressSpec {
    uint8_t port = 0;
    uint8_t path = 0;
    uint8_t target = 0;
    uint8_t lun = 0;
};

// What the medium of a volume lets file calls do.
enum class VolumeMedium {
    Writable,
    ReadOnly, // write-protected: nothing is created, written or removed
    Full,     // no free space: files are created, but no byte is written
    Missing,  // no medium in the drive: no file call reaches it
};

struct VolumeSpec {
    std::string place;
    char letter = 'C'; // upper case
    VolumeType type = VolumeType::Fixed;
    VolumeMedium medium = VolumeMedium::Writable;
    std::optional<std::vector<ExtentSpec>> extents; // absent: the volume cannot report extents
    std::optional<ScsiAddressSpec> address;         // absent: derived (see docs/host-description.md)
};

// One disk of the host's disk configuration record ("SYSTEM\DISK" "Information").
struct PartitionSpec {
    uint32_t ftType = 4; // fault-tolerance type; 4: not in a fault-tolerant set
    uint8_t letter = 0;  // drive letter byte, 0 for none
};

struct RegistryDiskSpec {
    uint32_t signature = 0;
    std::vector<PartitionSpec> partitions;
};

struct ServiceSpec {
    std::string name;
    std::optional<RegistryValue> imagePath;
};

struct FileSpec {
    std::string path; // absolute, backslashes
    Bytes content;
};

struct Description {
    std::string windowsDirectory = "C:\\WINNT";
    std::string systemDirectory = "C:\\WINNT\\system32";
    std::string currentDirectory = "C:\\";
    std::vector<std::pair<std::string, std::string>> environment;
    uint32_t memoryMB = 256;
    uint32_t pageSize = 4096;
    uint32_t wallSeconds = 1000000000;
    uint32_t tickMilliseconds = 600000;
    std::vector<PortSpec> ports;
    std::vector<ServiceSpec> services;
    std::vector<std::string> folders; // absolute, backslashes
    std::vector<FileSpec> files;
    std::vector<RegistryEditSpec> registry;
    std::vector<VolumeSpec> volumes; // in letter order; CD-ROM letters of devices included
    std::optional<std::vector<RegistryDiskSpec>> diskRegistry;
    std::vector<ArrayFunction> missingArrayFunctions; // the vendor array library does not export these
};

} // namespace veldrane::sim
