// Low-level format and firmware download of one drive, in the frame every
// device-level export shares.
#include "api/Library.h"
#include "commands/FirmwareDownload.h"
#include "commands/FormatSequence.h"
#include "common/Status.h"

namespace veldrane {

// The work is passed as a lambda because the Adapter it needs is handed in by InDeviceFrame; the
// two exports below follow the same pattern.
Status Library::FormatDrive(uint32_t adapter, uint32_t channel, uint32_t target)
{
    return InDeviceFrame(adapter, [&](Adapter& found) {
        return FormatSequence(found, static_cast<uint8_t>(channel), static_cast<uint8_t>(target));
    });
}

Status Library::FirmwareDownload(uint32_t adapter, uint32_t channel, uint32_t target, const uint8_t* image,
                                 uint32_t imageLength, uint32_t vendorCode, DownloadObserver* observer)
{
    // Refused before the adapter is opened: nothing reaches the drive.
    if (image == nullptr && imageLength != 0) return status::kBadArgument;
    // The lambda captures the parameters by reference, so it must run before this method returns.
    // A null image with length 0 passes the check above and goes on as an empty request, leaving
    // the answer to the sequence.
    return InDeviceFrame(adapter, [&](Adapter& found) {
        return FirmwareDownloadSequence(found, capabilities_, static_cast<uint8_t>(channel),
                                        static_cast<uint8_t>(target),
                                        DownloadRequest{image, imageLength, vendorCode, observer});
    });
}

Status Library::FirmwareDownloadTerms(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t vendorCode,
                                      DownloadTerms* terms)
{
    // The result pointer is checked before the frame is entered, so a null one costs no adapter
    // access.
    if (terms == nullptr) return status::kBadArgument;
    return InDeviceFrame(adapter, [&](Adapter& found) {
        return DownloadTermsOf(found, capabilities_, static_cast<uint8_t>(channel), static_cast<uint8_t>(target),
                               vendorCode, terms);
    });
}

} // namespace veldrane
