/*
 * Builds the file tree and the scripted SCSI generic driver that the Linux host tests run against.
 * FakeSysfs owns a temporary folder; its Add methods turn short descriptions into attribute files,
 * folders and links below it, and the destructor removes the tree. ScriptedSg hands out nodes that
 * pass each command back to its Execute, which records the command and picks the answer. Its
 * scripts, refusals and records sit behind one mutex that is not recursive, so a method holding it
 * must not call another that locks. A node's file has to exist before Open succeeds, which
 * AddDevice sees to for generic nodes.
 */
#include "FakeSysfs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace veldrane::testing {

namespace fs = std::filesystem;

FakeSysfs::FakeSysfs()
{
    std::string pattern = ::testing::TempDir() + "fake-sysfs-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer with a closing
    // zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    const char* made = ::mkdtemp(name.data());
    EXPECT_NE(made, nullptr);
    root_ = made != nullptr ? made : pattern;
    fs::create_directories(SysfsRoot() + "/class/scsi_host");
    fs::create_directories(SysfsRoot() + "/bus/scsi/devices");
    fs::create_directories(DeviceRoot());
}

FakeSysfs::~FakeSysfs()
{
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

// Replaces the content of a file that is already there, so a test can change an attribute or table
// between two reads.
void FakeSysfs::Write(const std::string& relative, const std::string& content)
{
    const fs::path path = fs::path(root_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

void FakeSysfs::AddHost(uint32_t number, const std::string& procName, const std::string& thisId)
{
    const std::string folder = "sys/class/scsi_host/host" + std::to_string(number);
    fs::create_directories(fs::path(root_) / folder);
    if (!procName.empty()) Write(folder + "/proc_name", procName + "\n");
    if (!thisId.empty()) Write(folder + "/this_id", thisId + "\n");
}

void FakeSysfs::AddDevice(const Device& device)
{
    const std::string folder = "sys/bus/scsi/devices/" + device.name;
    fs::create_directories(fs::path(root_) / folder);
    if (!device.inquiry.empty()) Write(folder + "/inquiry", std::string(device.inquiry.begin(), device.inquiry.end()));
    // The target is relative to the device folder and leads to sys/bus/scsi/drivers/sd. Nothing
    // here creates that folder, so the link dangles unless a test writes it.
    if (device.claimed) fs::create_directory_symlink("../../drivers/sd", fs::path(root_) / folder / "driver");
    if (!device.generic.empty()) {
        fs::create_directories(fs::path(root_) / folder / "scsi_generic" / device.generic);
        // The empty file stands for the device node; ScriptedSg::Open answers ENOENT without it.
        Write("dev/" + device.generic, "");
    }
    if (!device.block.empty()) {
        const std::string block = folder + "/block/" + device.block;
        Write(block + "/size", device.size + "\n");
        Write(block + "/removable", device.removable ? "1\n" : "0\n");
    }
}

void FakeSysfs::AddModuleVersion(const std::string& module, const std::string& version)
{
    Write("sys/module/" + module + "/version", version + "\n");
}

void FakeSysfs::AddBlockDisk(const BlockDisk& disk)
{
    // Shared by disk and partitions. The holders folder is made even when no holder is given, so
    // an unheld device has an empty folder rather than none. The prefix up climbs from that folder
    // to sys/block.
    auto addFolder = [this](const std::string& folder, const std::string& dev, const std::vector<std::string>& holders,
                            const std::string& up) {
        fs::create_directories(fs::path(root_) / folder / "holders");
        if (!dev.empty()) Write(folder + "/dev", dev + "\n");
        for (const std::string& holder : holders) {
            fs::create_symlink(up + holder, fs::path(root_) / folder / "holders" / holder);
        }
    };
    const std::string folder = "sys/block/" + disk.name;
    addFolder(folder, disk.dev, disk.holders, "../../");
    for (const Partition& partition : disk.partitions) {
        // A partition lies one folder deeper than its disk: from sys/block/sdb/sdb1/holders three
        // steps up reach sys/block, where two suffice for sdb.
        addFolder(folder + "/" + partition.name, partition.dev, partition.holders, "../../../");
        Write(folder + "/" + partition.name + "/partition", partition.number + "\n");
    }
}

std::vector<uint8_t> DiskInquiry(const std::string& vendor, const std::string& product, const std::string& revision,
                                 std::size_t length)
{
    std::vector<uint8_t> data(length, 0);
    data[2] = 5;
    data[3] = 2;
    // Counts the bytes after this one: the default length 36 gives 31. The length must be at least
    // 5, and at most 260 for the count to fit a byte.
    data[4] = static_cast<uint8_t>(length - 5);
    // Pads a short text with blanks, cuts a long one to its field, and stops at the end of data
    // when a shorter length was asked for.
    auto put = [&data](std::size_t at, std::size_t width, const std::string& text) {
        for (std::size_t i = 0; i < width && at + i < data.size(); ++i) {
            data[at + i] = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
        }
    };
    put(8, 8, vendor);
    put(16, 16, product);
    put(32, 4, revision);
    return data;
}

// Holds a reference to the ScriptedSg that opened it, so that object must outlive the node.
class ScriptedNode : public linux_host::SgNode {
public:
    ScriptedNode(ScriptedSg& owner, std::string path) : owner_(owner), path_(std::move(path)) {}
    int Execute(const linux_host::SgCommand& command, linux_host::SgReply* reply) override
    {
        return owner_.Execute(path_, command, reply);
    }

private:
    ScriptedSg& owner_;
    std::string path_;
};

void ScriptedSg::Script(const std::string& path, std::vector<SgAnswer> answers)
{
    std::lock_guard<std::mutex> lock(lock_);
    // Appends, so a second call for the same path queues its answers behind those still unused.
    for (SgAnswer& answer : answers) answers_[path].push_back(std::move(answer));
}

void ScriptedSg::Answer(const std::string& path, uint8_t operationCode, SgAnswer answer)
{
    std::lock_guard<std::mutex> lock(lock_);
    standing_[{path, operationCode}] = std::move(answer);
}

void ScriptedSg::RefuseOpen(const std::string& path, int error)
{
    std::lock_guard<std::mutex> lock(lock_);
    openErrors_[path] = error;
}

void ScriptedSg::DenyAccess(const std::string& path, int error)
{
    std::lock_guard<std::mutex> lock(lock_);
    accessErrors_[path] = error;
}

std::vector<SgSent> ScriptedSg::Sent() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return sent_;
}

std::vector<std::string> ScriptedSg::Opened() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return opened_;
}

int ScriptedSg::Open(const std::string& path, std::unique_ptr<linux_host::SgNode>* node)
{
    std::lock_guard<std::mutex> lock(lock_);
    auto refused = openErrors_.find(path);
    // A scripted refusal wins over the file check, and neither failure is entered in the list of
    // opened paths.
    if (refused != openErrors_.end()) return refused->second;
    if (!fs::exists(path)) return ENOENT;
    opened_.push_back(path);
    *node = std::make_unique<ScriptedNode>(*this, path);
    return 0;
}

int ScriptedSg::CheckAccess(const std::string& path)
{
    std::lock_guard<std::mutex> lock(lock_);
    auto denied = accessErrors_.find(path);
    return denied != accessErrors_.end() ? denied->second : 0;
}

int ScriptedSg::Execute(const std::string& path, const linux_host::SgCommand& command, linux_host::SgReply* reply)
{
    std::lock_guard<std::mutex> lock(lock_);
    SgSent sent{path,
                std::vector<uint8_t>(command.cdb, command.cdb + command.cdbLength),
                command.direction,
                command.transferLength,
                {},
                command.timeoutMilliseconds};
    if (command.direction == linux_host::SgDirection::ToDevice) {
        sent.dataOut.assign(command.data, command.data + command.transferLength);
    }
    // Recorded before an answer is chosen, so commands that end in an error show up in Sent too.
    sent_.push_back(std::move(sent));
    // Stays at its defaults, no error and no data or sense, when neither a queued nor a standing
    // answer applies.
    SgAnswer answer;
    std::deque<SgAnswer>& queue = answers_[path];
    if (!queue.empty()) {
        answer = std::move(queue.front());
        queue.pop_front();
    } else if (auto standing = standing_.find({path, command.cdb[0]}); standing != standing_.end()) {
        // Copied rather than moved, since a standing answer serves again for later commands.
        answer = standing->second;
    }
    // On an error the reply, data and sense buffers stay untouched.
    if (answer.error != 0) return answer.error;
    *reply = answer.reply;
    if (command.direction == linux_host::SgDirection::FromDevice) {
        // Copies no more than the caller's buffer takes: 96 scripted bytes for a transfer of 36
        // give 36. With fewer scripted bytes the rest of the buffer keeps its content.
        const std::size_t n = std::min<std::size_t>(answer.dataIn.size(), command.transferLength);
        std::copy_n(answer.dataIn.begin(), n, command.data);
    }
    const std::size_t senseBytes = std::min<std::size_t>(answer.sense.size(), command.senseRoom);
    std::copy_n(answer.sense.begin(), senseBytes, command.sense);
    // Replaces any senseWritten scripted in the reply with the count really copied.
    reply->senseWritten = static_cast<uint8_t>(senseBytes);
    return 0;
}

} // namespace veldrane::testing
