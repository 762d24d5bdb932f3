#include "commands/SupportedPages.h"

#include "commands/DriveData.h"
#include "commands/Sequences.h"
#include "scsi/LogPageHeader.h"

#include <algorithm>
#include <optional>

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
    const std::optional<LogPageHeader> header = ReadLogPageHeader(data, available);
    if (!header || header->pageCode != kSupportedPagesCode) return result;
    // The parameters of this page are the codes of the pages, a byte each.
    *listed = std::find(header->parameters.begin(), header->parameters.end(), page) != header->parameters.end();
    return result;
}

} // namespace veldrane
