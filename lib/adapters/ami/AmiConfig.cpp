#include "adapters/ami/AmiConfig.h"

#include "adapters/HostDeviceMap.h"
#include "adapters/ami/AmiAdapter.h"
#include "adapters/ami/AmiRequest.h"
#include "common/Bytes.h"
#include "common/Text.h"
#include "host/Host.h"
#include "windows/AmiRequests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace veldrane {

namespace {

using namespace win::ami;

constexpr uint32_t kConfigBufferSize = kConfigHeaderSize + kConfigDataSize;

struct ModelName {
    char letter;
    const char* name;
};

constexpr ModelName kModelNames[] = {
    {'A', "Quorvel Alpha"}, {'S', "Quorvel Alpha"}, {'C', "Quorvel Beta"},    {'W', "Quorvel Beta"},
    {'D', "Quorvel Gamma"}, {'E', "Quorvel Delta"}, {'F', "Quorvel Epsilon"}, {'H', "Quorvel Zeta"},
};
constexpr const char* kDefaultModelName = "Quorvel Alpha";

// Controller state codes 0-8 as logical drive states; any other is unknown.
constexpr uint32_t kStates[] = {
    LOGICAL_DRIVE_OFFLINE, LOGICAL_DRIVE_DEGRADED, LOGICAL_DRIVE_ONLINE,  LOGICAL_DRIVE_ONLINE, LOGICAL_DRIVE_FAILED,
    LOGICAL_DRIVE_REBUILD, LOGICAL_DRIVE_STANDBY,  LOGICAL_DRIVE_REBUILD, LOGICAL_DRIVE_ONLINE,
};

uint32_t StateOf(uint8_t code)
{
    if (code >= std::size(kStates)) return LOGICAL_DRIVE_UNKNOWN;
    return kStates[code];
}

const char* ModelNameOf(uint8_t letter)
{
    for (const ModelName& row : kModelNames) {
        if (row.letter == letter) return row.name;
    }
    return kDefaultModelName;
}

// The first upper-case letter of the four firmware bytes, else the first byte.
uint8_t ModelLetter(const uint8_t* firmware)
{
    for (uint32_t i = 0; i < 4; ++i) {
        if (firmware[i] >= 'A' && firmware[i] <= 'Z') return firmware[i];
    }
    return firmware[0];
}

// Four version bytes b0 b1 b2 b3 as "b3 b2 . b1 in decimal . b0 in hex".
void VersionText(char (&text)[kVersionTextSize], const uint8_t* bytes)
{
    std::snprintf(text, sizeof text, "%c%c.%2.2d.%2.2X", bytes[3], bytes[2], bytes[1], bytes[0]);
}

MemberAddress DriveAddress(const uint8_t* entry, const ConfigLayout& layout, uint8_t adapter)
{
    if (layout.packedAddress) {
        return MemberAddress{static_cast<uint8_t>(entry[1] & 0x0F), static_cast<uint8_t>(entry[1] >> 4), adapter};
    }
    return MemberAddress{entry[1], entry[0], adapter};
}

} // namespace

AmiConfig::AmiConfig(const AdapterContext& context) : ArrayConfig(context, kConfigBufferSize) {}

Status AmiConfig::SendConfigCommand(uint8_t command, uint8_t subCommand)
{
    replyBytes_ = 0;
    auto* adapter = dynamic_cast<AmiAdapter*>(AdapterLink());
    if (adapter == nullptr) return status::kBadDevice;
    const Status ready = EnsureBuffer();
    if (ready != status::kOk) return ready;
    BuildAmiConfigRequest(buffer_, bufferSize_, command, subCommand);
    uint32_t returned = 0;
    const Status result = adapter->SendMiniport(buffer_, bufferSize_, &returned);
    // Whatever did not come back reads as zero, never as an earlier reply.
    replyBytes_ = result == status::kOk && returned > kConfigHeaderSize ? returned - kConfigHeaderSize : 0;
    std::memset(buffer_ + kConfigHeaderSize + replyBytes_, 0, kConfigDataSize - replyBytes_);
    if (result != status::kOk) return result;
    return Status::Device(AmiReturnedStatus(buffer_, returned));
}

void AmiConfig::IdentifyExtended(const uint8_t* data)
{
    Adapter* adapter = AdapterLink();
    memorySizeMB_ = ReadLe16(data + extended::kMemoryMB);
    adapter->SetModelCode(ReadLe16(data + extended::kModelCode));
    // The name ends at its terminator or at the end of its field.
    constexpr uint32_t field = extended::kProductNameEnd - extended::kProductName;
    const char* text = reinterpret_cast<const char*>(data + extended::kProductName);
    char name[field + 1];
    CopyTerminated(name, sizeof name, text, BoundedLength(text, field));
    adapter->SetName(name);
    VersionText(firmwareVersion_, data + extended::kFirmware);
    VersionText(biosVersion_, data + extended::kBios);
    interfaceMode_ = kAmiModeExtended;
}

void AmiConfig::IdentifyBasic(const uint8_t* data)
{
    Adapter* adapter = AdapterLink();
    memorySizeMB_ = data[basic::kMemoryMB];
    const uint8_t letter = ModelLetter(data + basic::kFirmware);
    adapter->SetModelCode(letter);
    adapter->SetName(ModelNameOf(letter));
    VersionText(firmwareVersion_, data + basic::kFirmware);
    VersionText(biosVersion_, data + basic::kBios);
    interfaceMode_ = kAmiModeBasic;
}

Status AmiConfig::Identify()
{
    if (SendConfigCommand(kCommandExtended, kSubIdentify) == status::kOk) {
        IdentifyExtended(buffer_ + kConfigHeaderSize);
        return status::kOk;
    }
    const Status result = SendConfigCommand(kCommandIdentify, 0);
    if (result != status::kOk) return result;
    IdentifyBasic(buffer_ + kConfigHeaderSize);
    return status::kOk;
}

Status AmiConfig::ReadConfiguration()
{
    if (interfaceMode_ == kAmiModeExtended) return SendConfigCommand(kCommandExtended, kSubConfiguration);
    return SendConfigCommand(kCommandConfiguration, 0);
}

Status AmiConfig::Refresh()
{
    const uint32_t now = Context().host.WallSeconds();
    if (now > kAmiRefreshSeconds && now - lastRefresh_ < kAmiRefreshSeconds) return status::kOk;
    if (interfaceMode_ == kAmiModeUnknown) {
        const Status identified = Identify();
        if (identified != status::kOk) return identified;
    }
    Status result = ReadConfiguration();
    if (result == status::kOk) result = ParseConfiguration();
    if (result != status::kOk) return result;
    lastRefresh_ = now;
    return status::kOk;
}

Status AmiConfig::ParseConfiguration()
{
    // A reply without its count says nothing about the logical drives.
    if (replyBytes_ <= config::kDriveCount) return status::kInvalidData;
    const ConfigLayout& layout = interfaceMode_ == kAmiModeExtended ? kExtendedLayout : kBasicLayout;
    const uint8_t* data = buffer_ + kConfigHeaderSize;
    // Only the records that came back whole are read, whatever the count
    // claims; likewise the spans and drives a record has room for.
    const uint32_t fitting =
        replyBytes_ > config::kFirstRecord ? (replyBytes_ - config::kFirstRecord) / layout.recordLength : 0;
    const uint32_t count = std::min<uint32_t>(data[config::kDriveCount], fitting);
    const Status result = SetLogicalDriveCount(count);
    if (result != status::kOk) return result;

    const auto port = static_cast<uint8_t>(AdapterLink()->PortNumber());
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = data + config::kFirstRecord + i * layout.recordLength;
        LogicalDriveEntry& entry = entries_[i];
        MemberAddress address{static_cast<uint8_t>(i), 0, port};
        // Without a host device of that number the drive keeps its own address.
        static_cast<void>(Context().deviceMap.LocateDevice(static_cast<int32_t>(i), port, &address));
        entry.raidLevel = record[config::kRaidLevel];
        entry.state = StateOf(record[config::kState]);
        entry.address = address;
        const uint32_t spans = std::min<uint32_t>(record[config::kSpanCount], layout.maxSpans);
        const uint32_t drives = std::min<uint32_t>(record[config::kDrivesPerSpan], DrivesPerSpanRoom(layout));
        uint64_t blocks = 0;
        for (uint32_t j = 0; j < spans; ++j) {
            const uint8_t* span = record + config::kFirstSpan + j * layout.spanLength;
            blocks += uint64_t{ReadLe32(span + config::kSpanBlocks)} * drives;
            for (uint32_t k = 0; k < drives; ++k) {
                const uint8_t* drive = span + config::kFirstDrive + k * config::kDriveEntry;
                // A member listed twice or beyond the room counts once.
                static_cast<void>(AddMember(i, DriveAddress(drive, layout, address.adapter)));
            }
        }
        // A size beyond 32 bits is held at the largest the entry can say.
        entry.sizeBlocks = static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX));
        static_cast<void>(AdjustUsableSize(entry, entry.memberCount)); // unchanged is as good
    }
    return status::kOk;
}

} // namespace veldrane
