#include "inventory/DeviceList.h"

#include "adapters/Adapter.h"
#include "capability/CapabilityTables.h"
#include "common/Status.h"
#include "inventory/ConfigRegistry.h"
#include "inventory/DeviceAddress.h"
#include "ports/PortTable.h"
#include "registry/AdapterLockTable.h"
#include "registry/AdapterRegistry.h"
#include "scsi/CapacityData.h"
#include "scsi/CommandBlocks.h"
#include "scsi/Layout.h"
#include "scsi/StandardInquiry.h"
#include "volumes/VolumeMap.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>

namespace veldrane {

namespace {

constexpr uint8_t kTypeDisk = scsi::inquiry::kTypeDisk;
constexpr uint8_t kTypeCdrom = scsi::inquiry::kTypeCdrom;
// The size counts 512-byte blocks up to the last block's address, whatever
// block length the device reports: 2048 of them to a megabyte.
constexpr uint32_t kBlocksPerMBShift = 11;

// The vendor and product identification the record keeps.
constexpr uint32_t kInquiryIdLength = scsi::inquiry::kVendorWidth + scsi::inquiry::kProductWidth;

// Serial-number length by vendor code; codes beyond the table use row 0.
constexpr uint32_t kSerialLength[] = {12, 12, 8, 10, 12, 12};

uint32_t SerialLength(uint32_t vendorCode)
{
    return vendorCode < std::size(kSerialLength) ? kSerialLength[vendorCode] : kSerialLength[0];
}

// Copies count source bytes with every zero byte replaced by a blank, then a
// terminator.
void CopyBlanked(char* field, const uint8_t* source, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) field[i] = source[i] ? static_cast<char>(source[i]) : ' ';
    field[count] = 0;
}
void CopyBlanked(char* field, std::span<const uint8_t> source, uint32_t count)
{
    CopyBlanked(field, source.data(), std::min(count, static_cast<uint32_t>(source.size())));
}

// A record of the device at `address` with every other field zero.
DeviceRecord BlankRecord(const MemberAddress& address)
{
    DeviceRecord record{};
    record.target = address.target;
    record.channel = address.channel;
    record.adapter = address.adapter;
    return record;
}

} // namespace

// The fill step: every target that the bus maps show present, adapter by
// adapter and bus by bus.
Status DeviceList::UpdateDeviceList()
{
    return list_.RebuildWhenDue([this] {
        for (uint32_t a = 0; a < parts_.ports.Count(); ++a) {
            Adapter* adapter = parts_.adapters.FindAdapter(0, a);
            if (adapter == nullptr) continue;
            for (uint32_t b = 0; b < adapter->BusCount(); ++b) {
                BusTargetMap* map = adapter->BusMap(b);
                if (map == nullptr) break;
                uint16_t mask = 0;
                {
                    AdapterLock lock(parts_.locks, a);
                    mask = map->Query(0);
                }
                for (uint32_t t = 0; t < adapter->MaxTargets() && t < 16; ++t) {
                    if (mask & (1u << t)) {
                        list_.Add(
                            MemberAddress{static_cast<uint8_t>(t), static_cast<uint8_t>(b), static_cast<uint8_t>(a)});
                    }
                }
            }
        }
    });
}

Status DeviceList::ReadRecord(DeviceRecord& record)
{
    Adapter* adapter = parts_.adapters.FindAdapter(0, record.adapter);
    if (adapter == nullptr) return status::kBadDevice;
    const MemberAddress address{record.target, record.channel, record.adapter};
    // The volume map may read other adapters' configurations under their own
    // locks, so it is asked before this adapter's lock is taken.
    const uint32_t volumeMask = parts_.volumes.VolumeMaskOf(address);

    AdapterLock lock(parts_.locks, record.adapter);
    CapabilityRecord capability{};
    Status result = parts_.capabilities.InquireCapabilities(*adapter, record.channel, record.target, &capability);
    if (result != status::kOk && result != status::kNoCapability) return result;
    const std::optional<StandardInquiry> inquiry = adapter->ProbedInquiry();
    if (!inquiry) return status::kNotEnoughMemory;

    record = BlankRecord(address);
    record.deviceType = inquiry->deviceType.value_or(0);
    record.vendorCode = capability.vendorCode;
    CopyBlanked(record.revision, reinterpret_cast<const uint8_t*>(capability.key), 4);
    // The name as the device sent it; the data area holds zeros where it sent less.
    CopyBlanked(record.inquiryId, inquiry->identification, kInquiryIdLength);
    record.raidLevel = SCSI_RAID_LEVEL_NONE;

    if (record.deviceType == kTypeDisk) {
        // The device tells how much standard data it has; bytes beyond it are
        // not taken as a serial number.
        CopyBlanked(record.serialNumber, inquiry->serial, SerialLength(record.vendorCode));
        record.volumeMask = volumeMask;
        record.sizeMB = ReadCapacityMB(*adapter, record.channel, record.target);
        const uint32_t device = PackDeviceAddress(record.adapter, record.channel, record.target);
        uint32_t level = SCSI_RAID_LEVEL_NONE;
        record.raidLevel =
            parts_.configs.GetDeviceRaidLevel(device, &level) == status::kOk ? level : SCSI_RAID_LEVEL_NONE;
        uint32_t state = 0;
        record.memberState = parts_.configs.GetDeviceArrayState(device, &state) == status::kOk ? state : 0;
    } else if (record.deviceType == kTypeCdrom) {
        record.volumeMask = volumeMask;
    }
    return status::kOk;
}

uint32_t DeviceList::ReadCapacityMB(Adapter& adapter, uint8_t channel, uint8_t target)
{
    // The data area is cleared first: a reply shorter than 8 bytes must not
    // leave the INQUIRY bytes behind.
    if (adapter.SequenceIn(channel, target, ReadCapacity10Cdb()) != status::kOk) return 0;
    const uint8_t* data = adapter.GetBuffer(0);
    const uint32_t returned = std::min<uint32_t>(scsi::capacity::kDataLength, adapter.BufferCapacity());
    const std::optional<CapacityData> capacity = ReadCapacityData(data, returned);
    return capacity ? capacity->lastBlock >> kBlocksPerMBShift : 0;
}

const DeviceRecord* DeviceList::GetDeviceAt(uint32_t position) { return list_.RefreshedAt(position); }

const DeviceRecord* DeviceList::FindDeviceRecord(const MemberAddress& address)
{
    return list_.RefreshedNewest(address);
}

} // namespace veldrane
