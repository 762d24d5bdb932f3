// MODE SENSE(6) data as a device returns it, every byte of the input; the
// block descriptors and pages the reader hands back are read through.
#include "fuzz/support/FuzzTarget.h"
#include "scsi/ModeHeader.h"

VELDRANE_FUZZ_TARGET(mode_header)
{
    const std::optional<veldrane::ModeHeader> header = veldrane::ReadModeHeader6(data, static_cast<uint32_t>(size));
    if (!header) return 0;
    veldrane::fuzz::ReadEvery(header->blockDescriptors);
    veldrane::fuzz::ReadEvery(header->pages);
    return 0;
}
