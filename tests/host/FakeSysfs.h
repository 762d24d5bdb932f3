// A sysfs tree, device folder and proc folder laid out in a temporary folder,
// and a SCSI generic driver whose answers a test scripts: the Linux host over
// them.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/linux/LinuxHost.h"
#include "host/linux/SgTransport.h"

namespace veldrane::testing {

class FakeSysfs {
public:
    FakeSysfs();
    ~FakeSysfs();
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    const std::string& Root() const { return root_; }
    std::string SysfsRoot() const { return root_ + "/sys"; }
    std::string DeviceRoot() const { return root_ + "/dev"; }
    std::string ProcRoot() const { return root_ + "/proc"; }

    // A SCSI host: "class/scsi_host/host<N>" with proc_name and this_id (no
    // file for an empty text).
    void AddHost(uint32_t number, const std::string& procName, const std::string& thisId = "-1");
    // A device folder "bus/scsi/devices/<name>" with its inquiry attribute (no
    // file when empty), a driver link when claimed, a generic node "sgN" (and
    // its file in the device folder) and a block device with its size.
    struct Device {
        std::string name; // "H:C:T:L"
        std::vector<uint8_t> inquiry;
        bool claimed = true;
        std::string generic;   // "sg0"; none when empty
        std::string block;     // "sda"; none when empty
        std::string size = ""; // the block device's size attribute
        bool removable = false;
    };
    void AddDevice(const Device& device);
    void AddModuleVersion(const std::string& module, const std::string& version);
    // A block device "block/<name>" with its dev attribute (no file when
    // empty) and its holders folder (links to "block/<holder>"), and its
    // partitions: subfolders with dev, partition and holders the same way.
    struct Partition {
        std::string name;   // "sdb1"
        std::string dev;    // "8:17"
        std::string number; // "1"
        std::vector<std::string> holders;
    };
    struct BlockDisk {
        std::string name; // "sdb"
        std::string dev;  // "8:16"
        std::vector<std::string> holders;
        std::vector<Partition> partitions;
    };
    void AddBlockDisk(const BlockDisk& disk);
    // Any file below the root, with its folders.
    void Write(const std::string& relative, const std::string& content);

private:
    std::string root_;
};

// Standard INQUIRY data of a direct-access disk: ANSI version 5, response
// format 2, additional length `length - 5`, texts blank-padded.
std::vector<uint8_t> DiskInquiry(const std::string& vendor, const std::string& product, const std::string& revision,
                                 std::size_t length = 36);

// One command as it reached a node.
struct SgSent {
    std::string node;
    std::vector<uint8_t> cdb;
    linux_host::SgDirection direction;
    uint32_t transferLength;
    std::vector<uint8_t> dataOut;
    uint32_t timeoutMilliseconds;
};

// One scripted answer: the ioctl's errno, the reply fields, the data a
// data-in command reads (copied up to the transfer length) and the sense the
// driver writes (cut to its room, sb_len_wr set to what fits).
struct SgAnswer {
    int error = 0;
    linux_host::SgReply reply{};
    std::vector<uint8_t> dataIn;
    std::vector<uint8_t> sense;
};

class ScriptedSg : public linux_host::SgTransport {
public:
    // Answers for the node at path, in order; once they are used up every
    // command there answers GOOD with its whole transfer moved.
    void Script(const std::string& path, std::vector<SgAnswer> answers);
    // The answer every later command with this operation code gets at the node
    // at path once its scripted answers are used up.
    void Answer(const std::string& path, uint8_t operationCode, SgAnswer answer);
    void RefuseOpen(const std::string& path, int error);
    void DenyAccess(const std::string& path, int error);

    std::vector<SgSent> Sent() const;
    std::vector<std::string> Opened() const;

    int Open(const std::string& path, std::unique_ptr<linux_host::SgNode>* node) override;
    int CheckAccess(const std::string& path) override;

private:
    friend class ScriptedNode;
    int Execute(const std::string& path, const linux_host::SgCommand& command, linux_host::SgReply* reply);

    mutable std::mutex lock_;
    std::map<std::string, std::deque<SgAnswer>> answers_;
    std::map<std::pair<std::string, uint8_t>, SgAnswer> standing_;
    std::map<std::string, int> openErrors_;
    std::map<std::string, int> accessErrors_;
    std::vector<SgSent> sent_;
    std::vector<std::string> opened_;
};

} // namespace veldrane::testing
