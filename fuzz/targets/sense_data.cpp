// Sense data as a device returns it, every byte of the input.
#include "fuzz/support/FuzzTarget.h"
#include "scsi/SenseData.h"

VELDRANE_FUZZ_TARGET(sense_data)
{
    const veldrane::SenseData sense = veldrane::ReadSenseData(data, static_cast<uint32_t>(size));
    static_cast<void>(sense);
    return 0;
}
