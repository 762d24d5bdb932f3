/*
 * Serialises the described disks into one binary record. The disk list is built first in a buffer
 * of its own, because the header in front of it must state the list's size; the two are then
 * joined.
 */
#include "sim/host/DiskRegistry.h"

#include <algorithm>

#include "common/Bytes.h"
#include "windows/Records.h"

namespace veldrane::sim {

namespace {

constexpr uint32_t kRecordVersion = 2;

template <typename Record>
void Append(Bytes& bytes, const Record& record)
{
    // The address is taken only after the resize, which may move the buffer's storage.
    const size_t at = bytes.size();
    bytes.resize(at + sizeof record);
    StoreRecord(&bytes[at], record);
}

} // namespace

Bytes DiskConfigurationRecord(const std::vector<RegistryDiskSpec>& disks)
{
    Bytes list;
    win::DiskRegistryHeader listHeader{};
    listHeader.numberOfDisks = static_cast<uint16_t>(disks.size());
    Append(list, listHeader);
    for (const RegistryDiskSpec& disk : disks) {
        win::DiskDescriptionHeader diskHeader{};
        diskHeader.numberOfPartitions = static_cast<uint16_t>(disk.partitions.size());
        diskHeader.signature = disk.signature;
        Append(list, diskHeader);
        for (size_t i = 0; i < disk.partitions.size(); ++i) {
            const PartitionSpec& described = disk.partitions[i];
            win::DiskPartition partition{};
            partition.ftType = described.ftType;
            partition.driveLetter = described.letter;
            partition.assignDriveLetter = described.letter != 0 ? 1 : 0;
            // Counting restarts with each disk: disks with two and one partitions get the numbers
            // 1, 2 and 1.
            partition.logicalNumber = static_cast<uint16_t>(i + 1);
            Append(list, partition);
        }
    }
    win::DiskConfigHeader header{};
    header.version = kRecordVersion;
    // The offset counts from the start of the record, so it equals the header's own size.
    header.diskInformationOffset = sizeof header;
    header.diskInformationSize = static_cast<uint32_t>(list.size());
    Bytes record(sizeof header + list.size());
    StoreRecord(record.data(), header);
    std::copy(list.begin(), list.end(), record.begin() + sizeof header);
    return record;
}

} // namespace veldrane::sim
