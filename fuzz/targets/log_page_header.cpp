// A log page as LOG SENSE returns it, every byte of the input; the parameters
// the reader hands back are read through.
#include "fuzz/support/FuzzTarget.h"
#include "scsi/LogPageHeader.h"

VELDRANE_FUZZ_TARGET(log_page_header)
{
    const std::optional<veldrane::LogPageHeader> header =
        veldrane::ReadLogPageHeader(data, static_cast<uint32_t>(size));
    if (!header) return 0;
    veldrane::fuzz::ReadEvery(header->parameters);
    return 0;
}
