// Exported operations on whole adapters: hazard, close and numbering.
#include "api/Library.h"
#include "common/Status.h"

namespace veldrane {

namespace {
constexpr uint32_t kMapOrdinalToIndex = 1;
constexpr uint32_t kMapIndexToOrdinal = 2;
} // namespace

// The hazard is stored before it is judged, so a caller who gets kBadDevice for an unknown adapter
// also finds kHazardUnknown in *hazard.
Status Library::GetAdapterHazard(uint32_t adapter, uint32_t* hazard)
{
    const uint32_t h = registry_.AdapterHazard(adapter);
    if (hazard) *hazard = h;
    return h == kHazardUnknown ? status::kBadDevice : status::kOk;
}

Status Library::CloseAdapter(uint32_t adapter)
{
    // The registry is not built here: before any building call every number
    // is unknown.
    if (adapter >= registry_.AdapterCount()) return status::kBadDevice;
    Adapter* found = registry_.FindAdapter(0, adapter);
    if (found == nullptr) return status::kBadDevice;
    AdapterLock lock(locks_, adapter);
    return found->Close();
}

// Mode 1 turns a number within the class into an adapter index and mode 2 does the reverse. Any
// other mode runs neither lookup, leaves found false and ends in kBadDevice with *result
// untouched.
Status Library::MapAdapter(uint32_t adapterClass, uint32_t number, uint32_t* result, uint32_t mode)
{
    Status built = registry_.BuildAdapters();
    if (built != status::kOk) return built;
    // With no place for the answer the call only reports whether the registry could be built; mode
    // and number go unchecked.
    if (result == nullptr) return status::kOk;
    uint32_t value = 0;
    bool found = false;
    if (mode == kMapOrdinalToIndex) found = registry_.ClassOrdinalToIndex(adapterClass, number, &value);
    if (mode == kMapIndexToOrdinal) found = registry_.IndexToClassOrdinal(adapterClass, number, &value);
    if (!found) return status::kBadDevice;
    *result = value;
    return status::kOk;
}

} // namespace veldrane
