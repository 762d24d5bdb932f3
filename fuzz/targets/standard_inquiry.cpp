// Standard INQUIRY data as a device returns it, every byte of the input; each
// field the reader hands back is read through.
#include "fuzz/support/FuzzTarget.h"
#include "scsi/StandardInquiry.h"

VELDRANE_FUZZ_TARGET(standard_inquiry)
{
    const veldrane::StandardInquiry inquiry = veldrane::ReadStandardInquiry(data, static_cast<uint32_t>(size));
    for (std::span<const uint8_t> field :
         {inquiry.bytes, inquiry.vendor, inquiry.product, inquiry.revision, inquiry.serial, inquiry.identification}) {
        veldrane::fuzz::ReadEvery(field);
    }
    return 0;
}
