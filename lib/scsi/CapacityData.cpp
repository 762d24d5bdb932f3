#include "scsi/CapacityData.h"

#include "common/Bytes.h"
#include "scsi/Layout.h"

namespace veldrane {

namespace {
namespace field = scsi::capacity;
constexpr std::size_t kFieldWidth = 4;
} // namespace

std::optional<CapacityData> ReadCapacityData(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < field::kDataLength) return std::nullopt;
    return CapacityData{ReadBe(data + field::kLastBlock, kFieldWidth), ReadBe(data + field::kBlockLength, kFieldWidth)};
}

} // namespace veldrane
