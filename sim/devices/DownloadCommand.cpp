// WRITE BUFFER in its download modes: 5, download microcode and save, and 7,
// download microcode with offsets and save. A device that knows how long its
// image is takes it in segments too, in order, in either mode; one that does
// not takes each mode-5 command as a whole image. A complete image is kept as
// it arrived. A device that lists the images it accepts refuses any other
// (ILLEGAL REQUEST, INVALID FIELD IN PARAMETER LIST, on the command that
// completed it); a taken image makes the device become ready for its
// activation time, and it then reports the image's revision. An image that is
// refused or does not arrive whole leaves the old firmware in place. A segment
// with fewer bytes than its parameter list length is not received at all (nor
// after a short transfer, which answers GOOD all the same): the image keeps
// its earlier bytes and misses that part.
#include <algorithm>
#include <string>

#include "common/Bytes.h"
#include "sim/Bytes.h"
#include "sim/devices/ScsiCommand.h"

namespace veldrane::sim {

namespace {

// WRITE BUFFER: the mode in bits 0-4 of byte 1, the buffer id in byte 2, the
// buffer offset in bytes 3-5, the parameter list length in bytes 6-8.
constexpr size_t kMode = 1;
constexpr uint8_t kModeMask = 0x1F;
constexpr size_t kBufferId = 2;
constexpr size_t kBufferOffset = 3;
constexpr size_t kListLength = 6;

constexpr uint8_t kDownloadAndSave = 5;
constexpr uint8_t kDownloadWithOffsets = 7;

// The listed image of this length and CRC-32, or nullptr.
const AcceptedImage* ListedImage(const FirmwareSpec& firmware, const Bytes& image)
{
    const uint32_t crc = Crc32(image.data(), image.size());
    for (const AcceptedImage& listed : firmware.images) {
        if (listed.bytes == image.size() && listed.crc32 == crc) return &listed;
    }
    return nullptr;
}

// The whole image has arrived: the device keeps it, and takes it unless it
// lists the images it accepts and this is none of them.
CommandOutcome CompleteImage(Command& c, Bytes arrived)
{
    const FirmwareSpec& firmware = *c.Device().firmware;
    DeviceState& state = c.State();
    state.assembledImage = std::move(arrived);
    const Bytes& image = *state.assembledImage;
    if (!firmware.images.empty()) {
        const AcceptedImage* listed = ListedImage(firmware, image);
        if (listed == nullptr) {
            return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kInvalidFieldInParameterList);
        }
        state.nextRevision = listed->revision;
    } else if (firmware.nextRevision) {
        state.nextRevision = *firmware.nextRevision;
    } else if (firmware.revisionOffset && image.size() >= *firmware.revisionOffset + scsi::inquiry::kRevisionWidth) {
        const auto* revision = reinterpret_cast<const char*>(image.data() + *firmware.revisionOffset);
        state.nextRevision = std::string(revision, scsi::inquiry::kRevisionWidth);
    }
    state.readyAt = std::max(state.readyAt, c.now + uint64_t{firmware.activationSeconds} * kMillisecondsPerSecond);
    Settle(state, c.Device(), c.now);
    return {};
}

} // namespace

CommandOutcome WriteBuffer(Command& c)
{
    const uint8_t mode = c.cdb[kMode] & kModeMask;
    const uint8_t bufferId = c.cdb[kBufferId];
    const uint32_t offset = ReadBe(&c.cdb[kBufferOffset], 3);
    const uint32_t length = ReadBe(&c.cdb[kListLength], 3);
    if (mode != kDownloadAndSave && mode != kDownloadWithOffsets) return InvalidField();
    const uint8_t* data = ParameterList(c, length);
    if (data == nullptr) return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kParameterListLengthError);
    YieldSelfTest(c);

    const FirmwareSpec& firmware = *c.Device().firmware;
    DeviceState& state = c.State();
    if (!firmware.imageBytes) {
        // Whole images only; the buffer id and offset are reserved in mode 5.
        if (mode != kDownloadAndSave || bufferId != 0 || offset != 0) return InvalidField();
        return CompleteImage(c, Bytes(data, data + length));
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
    if (state.download->received < *firmware.imageBytes) return {};
    Bytes image = std::move(state.download->image);
    state.download.reset();
    return CompleteImage(c, std::move(image));
}

} // namespace veldrane::sim
