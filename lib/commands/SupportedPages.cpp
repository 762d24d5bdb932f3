/*
 * Fetches a drive's list of log pages and searches it for one page code, so that callers can avoid
 * asking for a page the drive does not list.
 */
#include "commands/SupportedPages.h"

#include "commands/DriveData.h"
#include "commands/Sequences.h"
#include "scsi/Layout.h"
#include "scsi/LogPageHeader.h"

#include <algorithm>
#include <optional>

namespace veldrane {

Status LogPageListed(Adapter& adapter, uint8_t channel, uint8_t target, uint8_t page, bool* listed)
{
    *listed = false;
    const Status result = ReadLogPage(adapter, channel, target, scsi::logpage::kSupportedPages);
    if (result != status::kOk) return result;
    uint32_t available = 0;
    const uint8_t* data = ReplyBytes(adapter, kLogPageAllocation, &available);
    const std::optional<LogPageHeader> header = ReadLogPageHeader(data, available);
    // The status is still kOk here and `listed` stays false, so callers treat an unusable list
    // like one without the page.
    if (!header || header->pageCode != scsi::logpage::kSupportedPages) return result;
    // The parameters of this page are the codes of the pages, a byte each.
    *listed = std::find(header->parameters.begin(), header->parameters.end(), page) != header->parameters.end();
    return result;
}

} // namespace veldrane
