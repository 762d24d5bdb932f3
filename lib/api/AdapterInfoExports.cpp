// Exported descriptions of adapters: one adapter's record, or all of them.
#include "api/Library.h"
#include "common/Status.h"
#include "common/Text.h"

#include <cstring>

namespace veldrane {

namespace {
constexpr uint32_t kVersionPlace = 30;
} // namespace

// The description is gathered in a local record and copied out in one step at the end, so every
// error return leaves the caller's memory as it was.
Status Library::GetAdapterInfo(uint32_t adapter, uint32_t level, AdapterInfo* info)
{
    if (level != 1 && level != 2) return status::kBadArgument;
    if (info == nullptr) return status::kBadArgument;
    Status result = registry_.BuildAdapters();
    if (result != status::kOk) return result;
    Adapter* found = registry_.FindAdapter(0, adapter);
    if (found == nullptr) return status::kBadDevice;

    // Zeroed first, so a field that no source below fills reads as 0 and not as leftover stack
    // content.
    AdapterInfo record{};
    record.adapterIndex = adapter;
    uint32_t adapterClass = 0;
    char driverName[80];
    char vendorName[20];
    ports_.GetPortNames(adapter, &adapterClass, driverName, vendorName);
    PortRecord port;
    ports_.GetPortRecord(adapter, &port);
    record.adapterClass = adapterClass;
    record.busCount = port.busCount;
    record.initiatorId = found->InitiatorIdValue();
    CopyTerminated(record.driverName, sizeof record.driverName, driverName);
    CopyTerminated(record.vendorName, sizeof record.vendorName, vendorName);

    // A driver version that cannot be read empties its field and the call goes on. The memory size
    // and firmware text below are treated the same way, so kOk does not promise that these fields
    // are filled.
    if (driverVersions_.DriverVersion(adapter, record.driverVersion, sizeof record.driverVersion) != status::kOk) {
        record.driverVersion[0] = 0;
    }
    uint32_t counts[2] = {0, 0};
    record.memorySizeMB = configs_.GetAdapterArrayCounts(adapter, counts) == status::kOk ? counts[1] : 0;
    char firmware[kVersionPlace];
    char bios[kVersionPlace];
    if (configs_.GetAdapterVersionTexts(adapter, firmware, sizeof firmware, bios, sizeof bios) == status::kOk) {
        // The BIOS text stands in when the firmware text is empty. The copy takes the full size of
        // the record's field, so that field must not be larger than kVersionPlace or the read
        // would run past the source array.
        std::memcpy(record.firmwareVersion, firmware[0] ? firmware : bios, sizeof record.firmwareVersion);
    } else {
        record.firmwareVersion[0] = 0;
    }
    if (level == 2) {
        record.modelCode = found->ModelCode();
        found->GetName(record.adapterName, sizeof record.adapterName);
    }
    // A level-1 caller owns 120 bytes only.
    std::memcpy(info, &record, level == 1 ? ADAPTER_INFO_LEVEL1_SIZE : ADAPTER_INFO_LEVEL2_SIZE);
    return status::kOk;
}

Status Library::GetAllAdapters(AdapterInfo* records, uint32_t count)
{
    // A count of 0 passes with null records; the call then only builds the registry.
    if (count != 0 && records == nullptr) return status::kBadArgument;
    Status result = registry_.BuildAdapters();
    if (result != status::kOk) return result;
    // The caller is not told about the cut: a count of 8 with 3 ports fills the records at bytes
    // 0, 120 and 240 and still answers kOk.
    if (count > ports_.Count()) count = ports_.Count();
    auto* bytes = reinterpret_cast<uint8_t*>(records);
    for (uint32_t i = 0; i < count; ++i) {
        // Records lie 120 bytes apart: level-1 records.
        result = GetAdapterInfo(i, 1, reinterpret_cast<AdapterInfo*>(bytes + ADAPTER_INFO_LEVEL1_SIZE * i));
        // The first adapter that fails ends the call; records written before it stay in the
        // caller's array.
        if (result != status::kOk) return result;
    }
    return status::kOk;
}

} // namespace veldrane
