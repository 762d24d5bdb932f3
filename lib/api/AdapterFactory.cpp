#include "api/AdapterFactory.h"

#include "adapters/GenericAdapter.h"
#include "common/Allocator.h"
#include "veldrane.h"

#include <iterator>
#include <new>

namespace veldrane {

namespace {

template <typename Family>
Adapter* Make(const AdapterContext& context, uint32_t port, uint32_t transferSize)
{
    return new (std::nothrow) Family(context, port, transferSize);
}

using Maker = Adapter* (*)(const AdapterContext&, uint32_t, uint32_t);

struct FamilyRow {
    uint32_t adapterClass;
    Maker make;
};

// One row per family with a class of its own; every other class gets the
// generic row. Class UNKNOWN is the base object, which lists the port and
// refuses device commands; so are the families whose class does not exist yet.
constexpr FamilyRow kFamilies[] = {
    {ADAPTER_CLASS_UNKNOWN, Make<Adapter>},
    {ADAPTER_CLASS_AMI, Make<Adapter>},
    {ADAPTER_CLASS_MYLEX, Make<Adapter>},
    {ADAPTER_CLASS_FIBER, Make<Adapter>},
    {ADAPTER_CLASS_SCSI, Make<GenericAdapter>},
    {ADAPTER_CLASS_IDE, Make<GenericAdapter>},
    {ADAPTER_CLASS_IDAC, Make<Adapter>},
};
constexpr Maker kGeneric = Make<GenericAdapter>;

} // namespace

std::unique_ptr<Adapter> CreateAdapter(uint32_t adapterClass, const AdapterContext& context, uint32_t port,
                                       uint32_t transferSize)
{
    if (!context.memory.MayAllocate()) return nullptr;
    const uint32_t family = adapterClass & 0x0FFFFFFF;
    Maker make = kGeneric;
    for (const FamilyRow& row : kFamilies) {
        if (row.adapterClass == family) make = row.make;
    }
    return std::unique_ptr<Adapter>(make(context, port, transferSize));
}

} // namespace veldrane
