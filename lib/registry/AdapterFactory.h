// Makes the adapter object and the configuration reader of a port's family.
#pragma once

#include "adapters/Adapter.h"
#include "adapters/ArrayConfig.h"

#include <cstdint>
#include <memory>

namespace veldrane {

constexpr uint32_t kRegistryTransferSize = 0xC000;

// The object for adapterClass (low 28 bits compared), or none when it cannot
// be allocated.
std::unique_ptr<Adapter> CreateAdapter(uint32_t adapterClass, const AdapterContext& context, uint32_t port,
                                       uint32_t transferSize);

// The configuration reader for adapterClass (low 28 bits compared), or none
// when it cannot be allocated.
std::unique_ptr<ArrayConfig> CreateArrayConfig(uint32_t adapterClass, const AdapterContext& context);

} // namespace veldrane
