/*
 * Runs the plain refresh first and, once that succeeds, writes the linked adapter's port number,
 * cut to a byte, into entry 0.
 */
#include "adapters/mylex/MylexArrayConfig.h"

#include "adapters/Adapter.h"

namespace veldrane {

Status MylexArrayConfig::Refresh()
{
    const Status result = PlainArrayConfig::Refresh();
    if (result != status::kOk || adapterLink_ == nullptr) return result;
    entries_[0].address.adapter = static_cast<uint8_t>(adapterLink_->PortNumber());
    return status::kOk;
}

} // namespace veldrane
