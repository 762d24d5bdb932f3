// READ CAPACITY(10) data as a device returns it, every byte of the input.
#include "fuzz/support/FuzzTarget.h"
#include "scsi/CapacityData.h"

VELDRANE_FUZZ_TARGET(capacity_data)
{
    const std::optional<veldrane::CapacityData> capacity =
        veldrane::ReadCapacityData(data, static_cast<uint32_t>(size));
    static_cast<void>(capacity);
    return 0;
}
