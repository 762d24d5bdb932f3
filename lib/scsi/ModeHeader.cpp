/*
 * Splits a MODE SENSE(6) reply into its four header bytes and two views, the block descriptors and
 * the pages, which point into the caller's buffer and must not outlive it.
 */
#include "scsi/ModeHeader.h"

#include "scsi/Layout.h"

#include <algorithm>

namespace veldrane {

namespace {
} // namespace

std::optional<ModeHeader> ReadModeHeader6(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < scsi::mode::kHeaderLength) return std::nullopt;
    ModeHeader header;
    header.dataLength = data[scsi::mode::kDataLength];
    header.mediumType = data[scsi::mode::kMediumType];
    header.deviceSpecific = data[scsi::mode::kDeviceSpecific];
    header.blockDescriptorLength = data[scsi::mode::kBlockDescriptorLength];
    constexpr auto kFirstDescriptor = static_cast<uint32_t>(scsi::mode::kHeaderLength);
    header.pageOffset = kFirstDescriptor + header.blockDescriptorLength;
    // A reply of 8 bytes whose descriptor length says 20 gives 4 descriptor bytes; pageOffset is
    // then 24, past the end, so pages stays empty.
    const uint32_t descriptors = std::min<uint32_t>(header.blockDescriptorLength, length - kFirstDescriptor);
    if (descriptors != 0) header.blockDescriptors = std::span<const uint8_t>(data + kFirstDescriptor, descriptors);
    if (header.pageOffset < length) {
        header.pages = std::span<const uint8_t>(data + header.pageOffset, length - header.pageOffset);
    }
    return header;
}

} // namespace veldrane
