#include "registry/Families.h"

#include "adapters/PlainArrayConfig.h"
#include "adapters/ami/AmiAdapter.h"
#include "adapters/ami/AmiConfig.h"
#include "adapters/fiber/FiberArrayAdapter.h"
#include "adapters/fiber/FiberArrayConfig.h"
#include "adapters/generic/GenericAdapter.h"
#include "adapters/idac/IdacAdapter.h"
#include "adapters/idac/IdacConfig.h"
#include "adapters/mylex/MylexAdapter.h"
#include "adapters/mylex/MylexArrayConfig.h"
#include "veldrane.h"

#include <new>

namespace veldrane {

namespace {

template <typename Object>
Adapter* MakeAdapter(const AdapterContext& context, uint32_t port, uint32_t transferSize)
{
    return new (std::nothrow) Object(context, port, transferSize);
}

template <typename Config>
ArrayConfig* MakeConfig(const AdapterContext& context)
{
    return new (std::nothrow) Config(context);
}

// Class UNKNOWN gets the base adapter, which lists the port and refuses device
// commands.
// clang-format off
constexpr Family kFamilies[] = {
    // class                adapter                         configuration                    all    drives ide    chunk
    {ADAPTER_CLASS_UNKNOWN, MakeAdapter<Adapter>,           MakeConfig<PlainArrayConfig>,  true,  false, false, kDownloadChunk},
    {ADAPTER_CLASS_AMI,     MakeAdapter<AmiAdapter>,        MakeConfig<AmiConfig>,         false, true,  false, kDownloadChunk},
    {ADAPTER_CLASS_MYLEX,   MakeAdapter<MylexAdapter>,      MakeConfig<MylexArrayConfig>,  false, true,  false, kMylexDownloadChunk},
    {ADAPTER_CLASS_FIBER,   MakeAdapter<FiberArrayAdapter>, MakeConfig<FiberArrayConfig>,  false, true,  false, kDownloadChunk},
    {ADAPTER_CLASS_SCSI,    MakeAdapter<GenericAdapter>,    MakeConfig<PlainArrayConfig>,  true,  false, false, kDownloadChunk},
    {ADAPTER_CLASS_IDE,     MakeAdapter<GenericAdapter>,    MakeConfig<PlainArrayConfig>,  true,  false, true,  0},
    {ADAPTER_CLASS_IDAC,    MakeAdapter<IdacAdapter>,       MakeConfig<IdacConfig>,        false, true,  false, kDownloadChunk},
};

constexpr Family kUnlisted =
    {0,                     MakeAdapter<GenericAdapter>,    MakeConfig<PlainArrayConfig>,  false, true,  false, kDownloadChunk};
// clang-format on

} // namespace

const Family& FamilyOf(uint32_t adapterClass)
{
    const uint32_t family = FamilyOfClass(adapterClass);
    for (const Family& row : kFamilies) {
        if (row.adapterClass == family) return row;
    }
    return kUnlisted;
}

} // namespace veldrane
