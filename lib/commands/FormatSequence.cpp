#include "commands/FormatSequence.h"

#include "commands/DriveData.h"
#include "commands/Sequences.h"
#include "scsi/CommandBlocks.h"
#include "scsi/ModeHeader.h"

#include <optional>

namespace veldrane {

namespace {
// The block read before a format, to see the medium answers.
constexpr uint32_t kFormatCheckBlock = 772;

// MODE SENSE(6) of page 00h, block descriptors disabled: the 4-byte header,
// then the page. Offsets are into the mode data.
constexpr uint32_t kPageStart = scsi::mode::kHeaderLength;
constexpr uint32_t kPageCodeByte = kPageStart + scsi::mode::kPageCode;
constexpr uint32_t kPageLengthByte = kPageStart + scsi::mode::kPageLength;
constexpr uint8_t kMinPageLength = 14;
constexpr uint32_t kFirstFlagsByte = kPageStart + 14; // page byte 14
constexpr uint32_t kSecondFlagsByte = kPageStart + 15;
constexpr uint8_t kFirstFlag = 0x08;
constexpr uint8_t kSecondFlag = 0x04;
// The mode data must reach the second flags byte.
constexpr uint32_t kMinModeData = kSecondFlagsByte + 1;
} // namespace

Status FixModePage(Adapter& adapter, uint8_t channel, uint8_t target)
{
    const Cdb sense = ModeSense6Cdb(true, ModePageControl::Current, 0x00, kModeSense6Allocation);
    if (adapter.SequenceIn(channel, target, sense) != status::kOk) return status::kOk;
    uint32_t available = 0;
    uint8_t* data = adapter.GetBuffer(0);
    static_cast<void>(ReplyBytes(adapter, kModeSense6Allocation, &available)); // the same area, taken writable above
    const std::optional<ModeHeader> header = ReadModeHeader6(data, available);
    if (!header || available < kMinModeData) return status::kOk;
    // The list sent back is the mode data as returned: its length byte plus
    // itself, which must fit both the reply and the one-byte length field.
    const uint32_t listLength = uint32_t{header->dataLength} + 1;
    if (listLength < kMinModeData || listLength > kModeSense6Allocation) return status::kOk;
    if (data[kPageLengthByte] < kMinPageLength) return status::kOk;
    if ((data[kFirstFlagsByte] & kFirstFlag) == 0 && (data[kSecondFlagsByte] & kSecondFlag) == 0) return status::kOk;

    data[kPageCodeByte] &= static_cast<uint8_t>(~scsi::mode::kSavable);
    data[kFirstFlagsByte] &= static_cast<uint8_t>(~kFirstFlag);
    data[kSecondFlagsByte] &= static_cast<uint8_t>(~kSecondFlag);
    data[scsi::mode::kDataLength] = 0; // reserved in MODE SELECT
    const Cdb select = ModeSelect6Cdb(false, false, static_cast<uint8_t>(listLength));
    return adapter.SequenceOut(channel, target, select);
}

Status FormatSequence(Adapter& adapter, uint8_t channel, uint8_t target)
{
    Status result = adapter.ProbeTarget(channel, target);
    if (result == status::kOk) result = ReadyCheck(adapter, channel, target);
    if (result == status::kOk) result = adapter.SequenceIn(channel, target, Read6Cdb(kFormatCheckBlock, 1));
    if (result == status::kOk) result = FixModePage(adapter, channel, target);
    if (result == status::kOk) result = adapter.SequenceIn(channel, target, FormatUnitCdb());
    static_cast<void>(adapter.ReleaseTarget()); // the sequence's status stands
    return result;
}

} // namespace veldrane
