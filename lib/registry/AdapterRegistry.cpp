/*
 * Builds one adapter object per port in the port table and translates between a port index and the
 * class and ordinal pair that callers use. The lookups are bounded by adapterCount_, which stays 0
 * until every object is in place, so they find nothing before BuildAdapters has succeeded.
 * AdapterHazard builds on demand; FindAdapter and the two conversions do not. Open and GetHazard
 * run under the adapter's own entry in the shared lock table, while buildLock_ only keeps two
 * builds apart.
 */
#include "registry/AdapterRegistry.h"

#include "common/Status.h"
#include "registry/AdapterFactory.h"
#include "registry/Families.h"
#include "veldrane.h"

namespace veldrane {

Status AdapterRegistry::BuildAdapters()
{
    if (AdapterCount() != 0) return status::kOk;
    std::lock_guard<std::mutex> guard(buildLock_);
    // Tested again under the lock, because another thread may have finished the build while this
    // one waited.
    if (AdapterCount() != 0) return status::kOk;

    Status result = context_.ports.Build();
    if (result != status::kOk) {
        DestroyAdapters();
        return result;
    }
    uint32_t made = 0;
    for (uint32_t port = 0; port < context_.ports.Count() && port < kMaxPorts; ++port) {
        PortRecord record;
        context_.ports.GetPortRecord(port, &record);
        std::unique_ptr<Adapter> adapter = CreateAdapter(record.adapterClass, context_, port, kRegistryTransferSize);
        if (!adapter) {
            // Each pass fills its slot or ends the build, so `made` equals `port` here and the
            // filled slots are exactly 0 to made - 1.
            for (uint32_t i = 0; i < made; ++i) adapters_[i].reset();
            return status::kNotEnoughMemory;
        }
        adapter->SetBusCount(record.busCount);
        adapters_[port] = std::move(adapter);
        ++made;
    }
    // Published last: the release pairs with the acquire in AdapterCount, so a reader that sees
    // the count also sees the filled slots. With no ports the count stays 0 and the next call
    // builds again.
    adapterCount_.store(made, std::memory_order_release);
    return status::kOk;
}

void AdapterRegistry::DestroyAdapters()
{
    // The count drops first, so that new lookups fail before the objects go. No lock is taken
    // here, which lets BuildAdapters call this while holding buildLock_.
    adapterCount_.store(0, std::memory_order_release);
    for (auto& adapter : adapters_) adapter.reset();
}

uint32_t AdapterRegistry::PortClass(uint32_t port) const
{
    PortRecord record;
    return context_.ports.GetPortRecord(port, &record) ? record.adapterClass
                                                       : static_cast<uint32_t>(ADAPTER_CLASS_SCSI);
}

bool AdapterRegistry::ClassOrdinalToIndex(uint32_t adapterClass, uint32_t n, uint32_t* index) const
{
    const uint32_t family = FamilyOfClass(adapterClass);
    uint32_t result = n;
    if (!FamilyOf(family).numberedAmongAll) {
        const uint32_t ports = context_.ports.Count();
        uint32_t seen = 0;
        // The port count stands for "not found" and fails the bound below. With ports of classes
        // AMI, SCSI, AMI, ordinal 1 of AMI makes `seen` reach 2 at port 2, so the index is 2.
        result = ports;
        for (uint32_t port = 0; port < ports; ++port) {
            if (FamilyOfClass(PortClass(port)) == family && ++seen == n + 1) {
                result = port;
                break;
            }
        }
    }
    if (result >= AdapterCount()) return false;
    *index = result;
    return true;
}

bool AdapterRegistry::IndexToClassOrdinal(uint32_t adapterClass, uint32_t index, uint32_t* n) const
{
    // The whole class must match here, whereas the counting below compares families only.
    if (index >= AdapterCount() || PortClass(index) != adapterClass) return false;
    const uint32_t family = FamilyOfClass(adapterClass);
    if (FamilyOf(family).numberedAmongAll) {
        *n = index;
        return true;
    }
    // Counts up to and including the port itself, which is known to match, so `seen` is at least 1
    // and the subtraction cannot wrap.
    uint32_t seen = 0;
    for (uint32_t port = 0; port <= index; ++port) {
        if (FamilyOfClass(PortClass(port)) == family) ++seen;
    }
    *n = seen - 1;
    return true;
}

Adapter* AdapterRegistry::FindAdapter(uint32_t adapterClass, uint32_t n)
{
    uint32_t index = 0;
    if (!ClassOrdinalToIndex(adapterClass, n, &index)) return nullptr;
    Adapter* adapter = adapters_[index].get();
    if (adapter == nullptr) return nullptr;
    AdapterLock lock(locks_, index);
    static_cast<void>(adapter->Open()); // an adapter that cannot open refuses its commands itself
    return adapter;
}

uint32_t AdapterRegistry::AdapterHazard(uint32_t index)
{
    if (BuildAdapters() != status::kOk || index >= AdapterCount() || !adapters_[index]) return kHazardUnknown;
    // Deciding the hazard may talk to the controller: under the adapter's lock.
    AdapterLock lock(locks_, index);
    return adapters_[index]->GetHazard();
}

} // namespace veldrane
