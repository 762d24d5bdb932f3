#include "scsi/ModeHeader.h"

#include "scsi/Layout.h"

#include <algorithm>

namespace veldrane {

namespace {
namespace field = scsi::mode;
} // namespace

std::optional<ModeHeader> ReadModeHeader6(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < field::kHeaderLength) return std::nullopt;
    ModeHeader header;
    header.dataLength = data[field::kDataLength];
    header.mediumType = data[field::kMediumType];
    header.deviceSpecific = data[field::kDeviceSpecific];
    header.blockDescriptorLength = data[field::kBlockDescriptorLength];
    constexpr auto kFirstDescriptor = static_cast<uint32_t>(field::kHeaderLength);
    header.pageOffset = kFirstDescriptor + header.blockDescriptorLength;
    const uint32_t descriptors = std::min<uint32_t>(header.blockDescriptorLength, length - kFirstDescriptor);
    if (descriptors != 0) header.blockDescriptors = std::span<const uint8_t>(data + kFirstDescriptor, descriptors);
    if (header.pageOffset < length) {
        header.pages = std::span<const uint8_t>(data + header.pageOffset, length - header.pageOffset);
    }
    return header;
}

} // namespace veldrane
