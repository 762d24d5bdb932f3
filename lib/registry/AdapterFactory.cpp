/*
 * Looks up the family of an adapter class and has its maker functions create the objects, which
 * the caller then owns; when the allocator does not permit an allocation, the maker is not called.
 */
#include "registry/AdapterFactory.h"

#include "common/Allocator.h"
#include "registry/Families.h"

namespace veldrane {

std::unique_ptr<Adapter> CreateAdapter(uint32_t adapterClass, const AdapterContext& context, uint32_t port,
                                       uint32_t transferSize)
{
    if (!context.memory.MayAllocate()) return nullptr;
    return std::unique_ptr<Adapter>(FamilyOf(adapterClass).makeAdapter(context, port, transferSize));
}

std::unique_ptr<ArrayConfig> CreateArrayConfig(uint32_t adapterClass, const AdapterContext& context)
{
    if (!context.memory.MayAllocate()) return nullptr;
    return std::unique_ptr<ArrayConfig>(FamilyOf(adapterClass).makeConfig(context));
}

} // namespace veldrane
