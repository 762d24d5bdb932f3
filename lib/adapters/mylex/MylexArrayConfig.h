// The configuration of a Mylex adapter: the plain one logical drive (reset
// header, no members), whose address carries the adapter's own number. The
// logical drive list reads it back from this adapter's configuration, and a
// caller that compares a logical drive's adapter with a disk's never takes a
// disk of another adapter for one of its members.
#pragma once

#include "adapters/PlainArrayConfig.h"
#include "common/Status.h"

namespace veldrane {

class MylexArrayConfig : public PlainArrayConfig {
public:
    using PlainArrayConfig::PlainArrayConfig;

    // Creates the one entry on the first call; its address is 0:0 on the
    // linked adapter.
    Status Refresh() override;
};

} // namespace veldrane
