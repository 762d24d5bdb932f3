// SMART state, drive self-test and log page 32h.
#include "api/Library.h"
#include "common/Status.h"

namespace veldrane {

Status Library::GetSmartState(uint32_t, uint32_t, uint32_t, uint32_t*) { return status::kNotSupported; }
Status Library::IsDstAvail(uint32_t, uint32_t, uint32_t) { return status::kNotSupported; }
Status Library::StartDst(uint32_t, uint32_t, uint32_t, uint32_t) { return status::kNotSupported; }
Status Library::CheckDstSense(uint32_t, uint32_t, uint32_t, uint32_t*) { return status::kNotSupported; }
Status Library::GetDstResults(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*) { return status::kNotSupported; }
Status Library::GetCompletionTime(uint32_t, uint32_t, uint32_t, uint32_t*) { return status::kNotSupported; }
Status Library::ReadLogPage32h(uint32_t, uint32_t, uint32_t, uint8_t*, uint32_t) { return status::kNotSupported; }
Status Library::WriteLogPage32h(uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t)
{
    return status::kNotSupported;
}

} // namespace veldrane
