// The public number of a status: what the exports answer, made here and
// nowhere else. The number does not say where a status came from: success is
// 0, and a host error, one of the library's own statuses and a device's status
// byte are each their number (2 is both status::kFileNotFound and
// scsi::kCheckCondition out there).
#pragma once

#include "commands/Readiness.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

// What starting a self-test answers. Its public number has bit 0 cleared, as
// callers of ScsiStartDst have always seen it, unless that would make a
// failure 0 (status::kInvalidFunction stays 1).
struct [[nodiscard]] SelfTestStart {
    Status status;
};

uint32_t PublicNumber(Status status);
// A CHECK CONDITION of TEST UNIT READY with sense carries the ASC in bits
// 24-31 and the ASCQ in bits 16-23, above the status byte.
uint32_t PublicNumber(const ReadinessResult& result);
uint32_t PublicNumber(const SelfTestStart& start);

} // namespace veldrane
