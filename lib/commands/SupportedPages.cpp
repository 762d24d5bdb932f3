#include "commands/SupportedPages.h"

#include "commands/DriveData.h"
#include "commands/Sequences.h"
#include "common/Bytes.h"
#include "scsi/Layout.h"

#include <algorithm>

namespace veldrane {

namespace {
constexpr uint8_t kSupportedPagesCode = 0x00;
} // namespace

Status LogPageListed(Adapter& adapter, uint8_t channel, uint8_t target, uint8_t page, bool* listed)
{
    *listed = false;
    const Status result = ReadLogPage(adapter, channel, target, kSupportedPagesCode);
    if (result != status::kOk) return result;
    uint32_t available = 0;
    const uint8_t* data = ReplyBytes(adapter, kLogPageAllocation, &available);
    if (data == nullptr || available < scsi::logpage::kPageHeader) return result;
    if ((data[scsi::logpage::kPageCode] & scsi::logpage::kPageCodeMask) != kSupportedPagesCode) return result;
    const uint32_t length = ReadBe(data + scsi::logpage::kPageLength, 2);
    const uint32_t end = std::min<uint32_t>(scsi::logpage::kPageHeader + length, available);
    for (uint32_t i = scsi::logpage::kPageHeader; i < end; ++i) {
        if (data[i] == page) {
            *listed = true;
            break;
        }
    }
    return result;
}

} // namespace veldrane
