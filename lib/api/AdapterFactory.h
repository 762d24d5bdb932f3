// Chooses the adapter object for a port's family.
#pragma once

#include "adapters/Adapter.h"

#include <cstdint>
#include <memory>

namespace veldrane {

constexpr uint32_t kRegistryTransferSize = 0xC000;

// The object for adapterClass (low 28 bits compared), or none when it cannot
// be allocated.
std::unique_ptr<Adapter> CreateAdapter(uint32_t adapterClass, const AdapterContext& context, uint32_t port,
                                       uint32_t transferSize);

} // namespace veldrane
