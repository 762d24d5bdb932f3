/*
 * Decodes the four-byte header of a log page and attaches a view of the parameter bytes behind it.
 * The view points into the caller's buffer, so that buffer must outlive the result.
 */
#include "scsi/LogPageHeader.h"

#include "common/Bytes.h"
#include "scsi/Layout.h"

namespace veldrane {

namespace {
constexpr std::size_t kPageLengthWidth = 2;
} // namespace

std::optional<LogPageHeader> ReadLogPageHeader(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < scsi::logpage::kPageHeader) return std::nullopt;
    LogPageHeader header;
    // The first byte carries both the code and the flag: 0x50 reads as page 0x10 with the subpage
    // format set.
    header.pageCode = static_cast<uint8_t>(data[scsi::logpage::kPageCode] & scsi::logpage::kPageCodeMask);
    header.subpageFormat = (data[scsi::logpage::kPageCode] & scsi::logpage::kSubpageFormat) != 0;
    header.subpageCode = data[scsi::logpage::kSubpageCode];
    header.pageLength = static_cast<uint16_t>(ReadBe(data + scsi::logpage::kPageLength, kPageLengthWidth));
    constexpr auto kFirstParameter = static_cast<uint32_t>(scsi::logpage::kPageHeader);
    const uint32_t present = ReturnedPart(header.pageLength, header.pageLength, kFirstParameter, length);
    // With nothing present the view keeps its default, and the header is still returned.
    if (present != 0) header.parameters = std::span<const uint8_t>(data + kFirstParameter, present);
    return header;
}

} // namespace veldrane
