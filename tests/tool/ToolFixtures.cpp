/*
 * Supplies the tool's tests with streams and records. Console output and typed answers both live
 * in temporary files, which share one helper to open them and one to read them from the current
 * position to the end. The inventory helpers depend on order: FillInventory allocates the upgrade
 * records that SetUpgrade then writes into.
 */
#include "ToolFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ombrelix::test {

namespace {

std::FILE* TemporaryFile()
{
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        ADD_FAILURE() << "no temporary file";
        // The constructors pass the stream straight on, so going on with a null one would fail
        // later and less clearly.
        std::abort();
    }
    return file;
}

std::string ReadFrom(std::FILE* file)
{
    std::string bytes;
    char chunk[4096];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, count);
    return bytes;
}

} // namespace

// file_ is declared before writer_ and so is initialised first; swapping the members would hand
// the writer an unset pointer.
CapturedConsole::CapturedConsole() : file_(TemporaryFile()), writer_(file_) {}

CapturedConsole::~CapturedConsole() { std::fclose(file_); }

std::string CapturedConsole::Text() const
{
    std::fflush(file_);
    std::rewind(file_);
    std::string text = ReadFrom(file_);
    // Going back to the end lets later writes append, and C requires a repositioning between
    // reading and writing the same stream.
    std::fseek(file_, 0, SEEK_END);
    return text;
}

TypedInput::TypedInput(const std::string& text) : file_(TemporaryFile())
{
    EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file_), text.size());
    // Puts the first answer next and makes the switch from writing to reading valid.
    std::rewind(file_);
}

TypedInput::~TypedInput() { std::fclose(file_); }

std::string TypedInput::Rest() const { return ReadFrom(file_); }

AdapterInfo AdapterRecord(std::uint32_t index, std::uint32_t adapterClass, const char* driverName,
                          const char* vendorName, const char* adapterName, std::uint32_t initiatorId)
{
    AdapterInfo info{};
    info.adapterIndex = index;
    info.adapterClass = adapterClass;
    info.initiatorId = initiatorId;
    info.busCount = 1;
    SetText(info.driverName, driverName);
    SetText(info.vendorName, vendorName);
    SetText(info.adapterName, adapterName);
    return info;
}

DeviceRecord DeviceRecordAt(std::uint8_t adapter, std::uint8_t channel, std::uint8_t target, const char* inquiryId,
                            const char* revision)
{
    DeviceRecord device{};
    device.adapter = adapter;
    device.channel = channel;
    device.target = target;
    device.raidLevel = SCSI_RAID_LEVEL_NONE;
    SetText(device.inquiryId, inquiryId);
    SetText(device.revision, revision);
    return device;
}

LogicalDriveInfo LogicalDrive(std::uint8_t adapter, std::uint8_t channel, std::uint8_t target,
                              std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> members,
                              std::uint32_t raidLevel, std::uint32_t state, std::uint32_t sizeBlocks)
{
    LogicalDriveInfo info{};
    info.raidLevel = raidLevel;
    info.state = state;
    info.sizeBlocks = sizeBlocks;
    info.adapter = adapter;
    info.channel = channel;
    info.target = target;
    for (const auto& [memberChannel, memberTarget] : members) {
        // The pair is channel then target, while MemberAddress takes the target first: {0, 3}
        // becomes target 3 on channel 0. memberCount starts at 0 because info is
        // value-initialised.
        info.members[info.memberCount++] = MemberAddress{memberTarget, memberChannel, adapter};
    }
    return info;
}

void FillInventory(Inventory& inventory, const std::vector<AdapterInfo>& adapters,
                   const std::vector<DeviceRecord>& devices)
{
    inventory.adapterCount = static_cast<std::uint32_t>(adapters.size());
    inventory.adapters = std::make_unique<AdapterInfo[]>(adapters.size());
    for (std::size_t i = 0; i < adapters.size(); ++i) inventory.adapters[i] = adapters[i];
    inventory.deviceCount = static_cast<std::uint32_t>(devices.size());
    inventory.devices = std::make_unique<DeviceRecord[]>(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) inventory.devices[i] = devices[i];
    // make_unique value-initialises the array, which zeroes the records. There is one for each
    // device, under the same index.
    inventory.upgrades = std::make_unique<UpgradeRecord[]>(devices.size());
}

void SetUpgrade(Inventory& inventory, std::uint32_t deviceIndex, std::uint32_t state, const char* imageFile,
                const char* proposedRevision)
{
    // deviceIndex counts from 0, while the screens number disks from 1: disk 3 is index 2.
    UpgradeRecord& upgrade = inventory.upgrades[deviceIndex];
    upgrade.state = state;
    SetText(upgrade.imageFile, imageFile);
    SetText(upgrade.proposedRevision, proposedRevision);
}

} // namespace ombrelix::test
