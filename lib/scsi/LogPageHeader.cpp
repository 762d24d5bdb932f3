#include "scsi/LogPageHeader.h"

#include "common/Bytes.h"
#include "scsi/Layout.h"

namespace veldrane {

namespace {
namespace field = scsi::logpage;
constexpr std::size_t kPageLengthWidth = 2;
} // namespace

std::optional<LogPageHeader> ReadLogPageHeader(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < field::kPageHeader) return std::nullopt;
    LogPageHeader header;
    header.pageCode = static_cast<uint8_t>(data[field::kPageCode] & field::kPageCodeMask);
    header.subpageFormat = (data[field::kPageCode] & field::kSubpageFormat) != 0;
    header.subpageCode = data[field::kSubpageCode];
    header.pageLength = static_cast<uint16_t>(ReadBe(data + field::kPageLength, kPageLengthWidth));
    constexpr auto kFirstParameter = static_cast<uint32_t>(field::kPageHeader);
    const uint32_t present = ReturnedPart(header.pageLength, header.pageLength, kFirstParameter, length);
    if (present != 0) header.parameters = std::span<const uint8_t>(data + kFirstParameter, present);
    return header;
}

} // namespace veldrane
