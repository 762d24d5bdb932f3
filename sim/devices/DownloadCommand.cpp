// WRITE BUFFER in its download modes: 5, download microcode and save, and 7,
// download microcode with offsets and save. A device that knows how long its
// image is takes it in segments too, in order, in either mode; one that does
// not takes each mode-5 command as a whole image. A complete image is taken at
// once: the device is becoming ready for its activation time and then reports
// the image's revision. An image that does not arrive whole leaves the old
// firmware in place.
#include <algorithm>
#include <string>

#include "common/Bytes.h"
#include "sim/devices/ScsiCommand.h"

namespace veldrane::sim {

namespace {

// WRITE BUFFER: the mode in bits 0-4 of byte 1, the buffer id in byte 2, the
// buffer offset in bytes 3-5, the parameter list length in bytes 6-8.
constexpr size_t kMode = 1;
constexpr uint8_t kModeMask = 0x1F;
constexpr size_t kBufferId = 2;
constexpr size_t kBufferOffset = 3;
constexpr size_t kLength = 6;

constexpr uint8_t kDownloadAndSave = 5;
constexpr uint8_t kDownloadWithOffsets = 7;

constexpr uint64_t kMillisecondsPerSecond = 1000;

CommandOutcome InvalidField() { return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kInvalidFieldInCdb); }

// The whole image has arrived.
void TakeImage(Command& c, const uint8_t* image, size_t size)
{
    const FirmwareSpec& firmware = *c.Device().firmware;
    DeviceState& state = c.State();
    if (firmware.nextRevision) {
        state.nextRevision = *firmware.nextRevision;
    } else if (firmware.revisionOffset && size >= *firmware.revisionOffset + scsi::inquiry::kRevisionWidth) {
        const auto* revision = reinterpret_cast<const char*>(image + *firmware.revisionOffset);
        state.nextRevision = std::string(revision, scsi::inquiry::kRevisionWidth);
    }
    state.readyAt = std::max(state.readyAt, c.now + uint64_t{firmware.activationSeconds} * kMillisecondsPerSecond);
    Settle(state, c.Device(), c.now);
}

} // namespace

CommandOutcome WriteBuffer(Command& c)
{
    const uint8_t mode = c.cdb[kMode] & kModeMask;
    const uint8_t bufferId = c.cdb[kBufferId];
    const uint32_t offset = ReadBe(&c.cdb[kBufferOffset], 3);
    const uint32_t length = ReadBe(&c.cdb[kLength], 3);
    if (mode != kDownloadAndSave && mode != kDownloadWithOffsets) return InvalidField();
    const uint8_t* data = ParameterList(c, length);
    if (data == nullptr) return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kParameterListLengthError);
    YieldSelfTest(c);

    const FirmwareSpec& firmware = *c.Device().firmware;
    DeviceState& state = c.State();
    if (!firmware.imageBytes) {
        // Whole images only; the buffer id and offset are reserved in mode 5.
        if (mode != kDownloadAndSave || bufferId != 0 || offset != 0) return InvalidField();
        TakeImage(c, data, length);
        return {};
    }
    if (length == 0) return {};
    const uint64_t address = firmware.segments == SegmentAddress::BufferId
                                 ? uint64_t{bufferId} * firmware.segmentBytes + offset
                                 : uint64_t{offset};
    const bool fits = address + length <= *firmware.imageBytes;
    if (fits && address == 0) {
        state.download = Download{Bytes(*firmware.imageBytes, 0), 0};
    } else if (!fits || !state.download || address != state.download->received) {
        state.download.reset(); // out of order: the image is given up
        return InvalidField();
    }
    std::copy(data, data + length, state.download->image.begin() + static_cast<std::ptrdiff_t>(address));
    state.download->received += length;
    if (state.download->received == *firmware.imageBytes) {
        const Bytes image = std::move(state.download->image);
        state.download.reset();
        TakeImage(c, image.data(), image.size());
    }
    return {};
}

} // namespace veldrane::sim
