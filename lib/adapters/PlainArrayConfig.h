// The configuration of an adapter without RAID firmware: one logical drive
// with the reset header (RAID level 0xFFFF, Online, size 0), no members and
// address 0:0:0, which every address finds.
#pragma once

#include "adapters/ArrayConfig.h"
#include "common/Status.h"

namespace veldrane {

constexpr uint32_t kPlainBufferSize = 256;

class PlainArrayConfig : public ArrayConfig {
public:
    explicit PlainArrayConfig(const AdapterContext& context) : ArrayConfig(context, kPlainBufferSize) {}

    // Creates the one entry on the first call; 0 afterwards.
    Status Refresh() override;
    // Index 0 for every address, without a Refresh.
    Status FindLogicalDrive(const MemberAddress& address, uint32_t* index) override;
};

} // namespace veldrane
