// SEND DIAGNOSTIC: the default self-test, and the short and extended
// self-tests in the background (running over virtual time) or in the
// foreground (done when the status comes back).
#include "common/Bytes.h"
#include "sim/devices/ScsiCommand.h"

namespace veldrane::sim {

namespace {

// SEND DIAGNOSTIC: the self-test code in bits 5-7 of byte 1 and SELFTEST in
// bit 2; the parameter list length in bytes 3-4.
constexpr size_t kDiagnosticFlags = 1;
constexpr unsigned kCodeShift = 5;
constexpr uint8_t kSelfTestBit = 0x04;
constexpr size_t kDiagnosticLength = 3;

constexpr uint8_t kBackgroundShort = 1;
constexpr uint8_t kBackgroundExtended = 2;
constexpr uint8_t kAbortBackground = 4;
constexpr uint8_t kForegroundShort = 5;
constexpr uint8_t kForegroundExtended = 6;

CommandOutcome Failed() { return CheckCondition(scsi::sense::kHardwareError, scsi::asc::kFailedSelfTest); }

bool Fails(const SelfTestSpec& described) { return described.result != 0; }

CommandOutcome InProgress(const Command& c)
{
    return CheckCondition(scsi::sense::kNotReady, scsi::asc::kSelfTestInProgress,
                          c.State().selfTest->time.Progress(c.now));
}

uint64_t Duration(const SelfTestSpec& described, uint8_t code)
{
    const bool extended = code == kBackgroundExtended || code == kForegroundExtended;
    return uint64_t{extended ? described.extendedSeconds : described.shortSeconds} * kMillisecondsPerSecond;
}

} // namespace

void YieldSelfTest(Command& c)
{
    if (c.State().selfTest) EndSelfTest(c.State(), c.Device(), kSelfTestAborted, c.now);
}

CommandOutcome SendDiagnostic(Command& c)
{
    const uint8_t code = static_cast<uint8_t>(c.cdb[kDiagnosticFlags] >> kCodeShift);
    const bool defaultTest = (c.cdb[kDiagnosticFlags] & kSelfTestBit) != 0;
    const uint32_t length = ReadBe(&c.cdb[kDiagnosticLength], 2);
    const std::optional<SelfTestSpec>& described = c.Device().selfTest;
    DeviceState& state = c.State();
    if (code == 0) {
        if (!defaultTest) {
            // Diagnostic pages are not modelled: without any, nothing is done.
            if (length == 0) return {};
            return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kInvalidFieldInParameterList);
        }
        if (length != 0) return InvalidField();
        return described && Fails(*described) ? Failed() : CommandOutcome{};
    }
    if (defaultTest || length != 0 || !described) return InvalidField();
    switch (code) {
    case kBackgroundShort:
    case kBackgroundExtended:
        if (state.selfTest) return InProgress(c);
        state.selfTest = RunningSelfTest{code, Span{c.now, c.now + Duration(*described, code)}};
        return {};
    case kAbortBackground:
        if (!state.selfTest) return InvalidField();
        EndSelfTest(state, c.Device(), kSelfTestAbortedByCommand, c.now);
        return {};
    case kForegroundShort:
    case kForegroundExtended:
        if (state.selfTest) return InProgress(c);
        state.selfTest = RunningSelfTest{code, Span{c.now, c.now}};
        EndSelfTest(state, c.Device(), described->result, c.now);
        return Fails(*described) ? Failed() : CommandOutcome{};
    default:
        return InvalidField();
    }
}

} // namespace veldrane::sim
