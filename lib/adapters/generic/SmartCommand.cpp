#include "adapters/generic/SmartCommand.h"

#include "common/Bytes.h"

#include <cstring>

namespace veldrane {

namespace {

struct SmartCode {
    uint8_t feature;
    uint32_t code;
};

// Ends with a zero feature.
constexpr SmartCode kSmartCodes[] = {
    {kSmartEnableOperations, kSmartSendDriveCommand},
    {kSmartReturnStatus, kSmartSendDriveCommand},
    {kSmartReadThresholds, kSmartRcvDriveData},
    {kSmartReadData, kSmartRcvDriveData},
    {0, 0},
};

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kCapabilitiesOffset = 4;

} // namespace

uint32_t SmartControlCode(uint8_t feature)
{
    for (const SmartCode* row = kSmartCodes; row->feature != 0; ++row) {
        if (row->feature == feature) return row->code;
    }
    return 0;
}

void BuildSmartCommand(uint8_t* block, uint8_t feature)
{
    std::memset(block, 0, kSmartCommandInLength);
    WriteLe32(block, kSectorSize);
    block[4] = feature; // features register
    block[5] = 0;       // sector count
    block[6] = 0;       // sector number
    block[7] = 0x4F;    // cylinder low
    block[8] = 0xC2;    // cylinder high
    block[9] = 0xA0;    // drive/head
    block[10] = 0xB0;   // command: SMART
    block[12] = 0;      // drive number
}

uint32_t SmartCapabilities(const uint8_t* reply, uint32_t returned)
{
    return returned >= kCapabilitiesOffset + 4 ? ReadLe32(reply + kCapabilitiesOffset) : 0;
}

uint32_t SmartStateOf(const uint8_t* reply, uint32_t returned)
{
    // The drive's output registers follow the buffer size; a drive whose
    // failure threshold is exceeded answers cylinder low F4h, high 2Ch.
    if (returned > 8 && reply[7] == 0xF4 && reply[8] == 0x2C) return kSmartFailurePredicted;
    return kSmartNoFailure;
}

} // namespace veldrane
