#include "sim/host/DiskRegistry.h"

#include "common/Bytes.h"

namespace veldrane::sim {

namespace {

constexpr size_t kHeaderSize = 44;
constexpr size_t kListHeader = 4;
constexpr size_t kDiskHeader = 8;
constexpr size_t kPartitionSize = 52;
constexpr uint32_t kRecordVersion = 2;

} // namespace

Bytes DiskConfigurationRecord(const std::vector<RegistryDiskSpec>& disks) {
    Bytes record(kHeaderSize + kListHeader, 0);
    WriteLe32(&record[0], kRecordVersion);
    WriteLe32(&record[12], static_cast<uint32_t>(kHeaderSize));
    WriteLe16(&record[kHeaderSize], static_cast<uint16_t>(disks.size()));
    for (const RegistryDiskSpec& disk : disks) {
        size_t at = record.size();
        record.resize(at + kDiskHeader + disk.partitions.size() * kPartitionSize, 0);
        WriteLe16(&record[at], static_cast<uint16_t>(disk.partitions.size()));
        WriteLe32(&record[at + 4], disk.signature);
        at += kDiskHeader;
        for (size_t i = 0; i < disk.partitions.size(); ++i, at += kPartitionSize) {
            const PartitionSpec& partition = disk.partitions[i];
            WriteLe32(&record[at], partition.ftType);
            record[at + 40] = partition.letter;
            record[at + 41] = partition.letter != 0 ? 1 : 0;
            WriteLe16(&record[at + 42], static_cast<uint16_t>(i + 1));
        }
    }
    WriteLe32(&record[16], static_cast<uint32_t>(record.size() - kHeaderSize));
    return record;
}

} // namespace veldrane::sim
