#include "commands/SmartState.h"

#include "commands/DriveData.h"
#include "commands/Sequences.h"
#include "commands/SupportedPages.h"
#include "common/Bytes.h"
#include "scsi/Layout.h"
#include "scsi/LogPageHeader.h"

#include <optional>
#include <span>

namespace veldrane {

namespace {

constexpr uint8_t kInformationalExceptionsPage = 0x2F;

// The first parameter of page 2Fh, code 0000h, starts with the informational
// exception's ASC and ASCQ. The page must reach them. Offsets are into the
// parameters.
constexpr uint32_t kExceptionAsc = scsi::logpage::kParameterHeader;
constexpr uint32_t kExceptionAscq = kExceptionAsc + 1;
constexpr uint32_t kMinParameterBytes = kExceptionAscq + 1;
constexpr uint16_t kGeneralParameter = 0x0000;
constexpr std::size_t kParameterCodeWidth = 2;

constexpr uint8_t kFailurePrediction = scsi::asc::kFailurePredictionThresholdExceeded.asc;

// What the drive said about itself; nothing until it has said something.
struct Exception {
    bool known = false;
    uint8_t asc = 0;
    uint8_t ascq = 0;
};

Exception FromPage(Adapter& adapter)
{
    uint32_t available = 0;
    const uint8_t* data = ReplyBytes(adapter, kLogPageAllocation, &available);
    const std::optional<LogPageHeader> header = ReadLogPageHeader(data, available);
    if (!header || header->pageCode != kInformationalExceptionsPage) return {};
    // Both the page length and the bytes returned must reach the ASCQ.
    const std::span<const uint8_t> parameter = header->parameters;
    if (parameter.size() < kMinParameterBytes) return {};
    if (ReadBe(parameter.data() + scsi::logpage::kParameterCode, kParameterCodeWidth) != kGeneralParameter) return {};
    return Exception{true, parameter[kExceptionAsc], parameter[kExceptionAscq]};
}

Exception FromSense(Adapter& adapter)
{
    const SenseCodes sense = LastSenseCodes(adapter);
    if (!sense.present || sense.asc != kFailurePrediction) return {};
    return Exception{true, sense.asc, sense.ascq};
}

// The exception the drive reports through page 2Fh, when it lists the page.
// The status is that of the supported pages list: the page itself only
// decides what is known.
Status ReadException(Adapter& adapter, uint8_t channel, uint8_t target, Exception* exception)
{
    bool listed = false;
    const Status result = LogPageListed(adapter, channel, target, kInformationalExceptionsPage, &listed);
    if (result != status::kOk || !listed) return result;
    const Status page = ReadLogPage(adapter, channel, target, kInformationalExceptionsPage);
    if (page == status::kOk) {
        *exception = FromPage(adapter);
    } else if (page == scsi::kCheckCondition) {
        *exception = FromSense(adapter);
    }
    return status::kOk;
}

} // namespace

Status ReadSmartState(Adapter& adapter, uint8_t channel, uint8_t target, uint32_t* state)
{
    Exception exception;
    const Status read = ReadException(adapter, channel, target, &exception);
    if (read != status::kOk && read != scsi::kCheckCondition) return read;
    uint32_t answer = kSmartNoAnswer;
    if (exception.known) {
        answer = exception.asc == kFailurePrediction ? kSmartFailurePredicted : kSmartNoFailure;
    } else {
        const Status smart = adapter.QuerySmart(channel, target, &answer);
        if (smart != status::kOk) return smart;
    }
    if (state) *state = answer;
    return status::kOk;
}

} // namespace veldrane
