// The RAID configuration of a fiber-channel array: identified once by a
// vendor query (model, firmware version, memory size), then its logical drive
// table read by another at most every 15 seconds. The queries go through the
// array adapter, which passes vendor commands to the array unchanged; the
// replies arrive in the adapter's data area.
#pragma once

#include "adapters/ArrayConfig.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

constexpr uint8_t kQueryIdentification = 0x1C;
constexpr uint8_t kQueryLogicalDrives = 0x61;
constexpr uint32_t kArrayReplyLength = 0x1400;
constexpr uint32_t kArrayRefreshSeconds = 15;

class FiberArrayConfig : public ArrayConfig {
public:
    explicit FiberArrayConfig(const AdapterContext& context);

    Status Refresh() override;

    // The vendor query with its code, to channel 0, target 0 of the adapter.
    Status SendArrayQuery(uint8_t query);
    // Model, firmware version, memory size and the adapter's name.
    Status IdentifyArray();

    bool Identified() const { return identified_ != 0; }

private:
    Status ReadLogicalDrives();

    uint32_t identified_ = 0;
};

} // namespace veldrane
