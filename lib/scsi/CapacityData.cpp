/*
 * Decodes the two big-endian fields once the pointer and length are checked, so a short reply is
 * never read; block length bytes 00 00 02 00 give 512.
 */
#include "scsi/CapacityData.h"

#include "common/Bytes.h"
#include "scsi/Layout.h"

namespace veldrane {

namespace {
constexpr std::size_t kFieldWidth = 4;
} // namespace

std::optional<CapacityData> ReadCapacityData(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < scsi::capacity::kDataLength) return std::nullopt;
    return CapacityData{ReadBe(data + scsi::capacity::kLastBlock, kFieldWidth),
                        ReadBe(data + scsi::capacity::kBlockLength, kFieldWidth)};
}

} // namespace veldrane
