// FORMAT UNIT and the reads of a direct-access device. A read returns zeros:
// the medium's content is not modelled.
#include <algorithm>

#include "common/Bytes.h"
#include "sim/devices/ScsiCommand.h"

namespace veldrane::sim {

namespace {

// FORMAT UNIT: FMTDATA in byte 1. Its parameter list header: IMMED in byte 1,
// the defect list length in bytes 2-3.
constexpr size_t kFormatFlags = 1;
constexpr uint8_t kFormatData = 0x10;
constexpr size_t kHeaderFlags = 1;
constexpr uint8_t kImmediate = 0x02;
constexpr size_t kDefectListLength = 2;
constexpr size_t kFormatHeader = 4;

// READ(6): the block address in the low 21 bits of bytes 1-3, the block count
// in byte 4 (0 for 256). READ(10): the address in bytes 2-5, the count in
// bytes 7-8.
constexpr size_t kRead6Address = 1;
constexpr uint32_t kRead6AddressMask = 0x1FFFFF;
constexpr size_t kRead6Count = 4;
constexpr uint32_t kRead6ZeroCount = 256;
constexpr size_t kRead10Address = 2;
constexpr size_t kRead10Count = 7;

CommandOutcome ReadBlocks(const Command& c, uint32_t address, uint32_t count)
{
    if (uint64_t{address} + count > *c.Device().capacityBlocks) {
        return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kLbaOutOfRange);
    }
    const uint64_t bytes = uint64_t{count} * kBlockLength;
    CommandOutcome outcome;
    outcome.data.assign(static_cast<size_t>(std::min<uint64_t>(bytes, c.room)), 0);
    return outcome;
}

} // namespace

CommandOutcome FormatUnit(Command& c)
{
    bool immediate = false;
    if ((c.cdb[kFormatFlags] & kFormatData) != 0) {
        const uint8_t* header = ParameterList(c, kFormatHeader);
        if (header == nullptr || ParameterList(c, kFormatHeader + ReadBe(header + kDefectListLength, 2)) == nullptr) {
            return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kParameterListLengthError);
        }
        immediate = (header[kHeaderFlags] & kImmediate) != 0;
    }
    YieldSelfTest(c);
    const uint64_t duration = uint64_t{c.Device().format.seconds} * kMillisecondsPerSecond;
    if (immediate && duration != 0) c.State().format = Span{c.now, c.now + duration};
    return {};
}

CommandOutcome Read6(Command& c)
{
    const uint32_t count = c.cdb[kRead6Count] == 0 ? kRead6ZeroCount : c.cdb[kRead6Count];
    return ReadBlocks(c, ReadBe(&c.cdb[kRead6Address], 3) & kRead6AddressMask, count);
}

CommandOutcome Read10(Command& c)
{
    return ReadBlocks(c, ReadBe(&c.cdb[kRead10Address], 4), ReadBe(&c.cdb[kRead10Count], 2));
}

} // namespace veldrane::sim
