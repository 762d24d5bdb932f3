// SMART state, drive self-test and log page 32h, in the frame every
// device-level export shares (IsDstAvail takes the adapter's lock first).
#include "api/Library.h"
#include "commands/LogPage32.h"
#include "commands/SelfTest.h"
#include "commands/SmartState.h"
#include "common/Status.h"

namespace veldrane {

// Channel and target are cut to their low byte here, as in the other exports of this group, so
// target 0x101 addresses target 1.
Status Library::GetSmartState(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t* state)
{
    return InDeviceFrame(adapter, [&](Adapter& found) {
        return ReadSmartState(found, static_cast<uint8_t>(channel), static_cast<uint8_t>(target), state);
    });
}

// The frame is written out here because the lock has to come before the registry build, while
// InDeviceFrame builds and looks up first and locks last. The steps after the lock are the same,
// and an early return releases it through the destructor.
Status Library::IsDstAvail(uint32_t adapter, uint32_t channel, uint32_t target)
{
    // Only the low byte counts, as in InDeviceFrame: adapter 256 locks and finds adapter 0. The
    // lock and the lookup must use the same number.
    const auto number = static_cast<uint8_t>(adapter);
    AdapterLock lock(locks_, number);
    Status built = registry_.BuildAdapters();
    if (built != status::kOk) return built;
    Adapter* found = registry_.FindAdapter(0, number);
    if (found == nullptr) return status::kBadDevice;
    return SelfTestAvailable(*found, capabilities_, static_cast<uint8_t>(channel), static_cast<uint8_t>(target));
}

// The braces wrap the frame's Status in a SelfTestStart, so a registry that cannot be built or an
// adapter that is not found comes back in the same type as the outcome of the start itself.
SelfTestStart Library::StartDst(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t selfTestCode)
{
    return {InDeviceFrame(adapter, [&](Adapter& found) {
        return StartSelfTest(found, static_cast<uint8_t>(channel), static_cast<uint8_t>(target), selfTestCode);
    })};
}

// The lambda runs inside InDeviceFrame with the adapter's lock held, and has finished when the
// frame returns, so capturing the arguments by reference is enough.
Status Library::CheckDstSense(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t* percent)
{
    return InDeviceFrame(adapter, [&](Adapter& found) {
        return SelfTestProgress(found, static_cast<uint8_t>(channel), static_cast<uint8_t>(target), percent);
    });
}

// entryIndex is passed on in full width, unlike channel and target, and no range is checked at
// this level.
Status Library::GetDstResults(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t entryIndex,
                              uint32_t* result)
{
    return InDeviceFrame(adapter, [&](Adapter& found) {
        return SelfTestResult(found, static_cast<uint8_t>(channel), static_cast<uint8_t>(target), entryIndex, result);
    });
}

Status Library::GetCompletionTime(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t* time)
{
    return InDeviceFrame(adapter, [&](Adapter& found) {
        return ExtendedSelfTestTime(found, static_cast<uint8_t>(channel), static_cast<uint8_t>(target), time);
    });
}

Status Library::ReadLogPage32h(uint32_t adapter, uint32_t channel, uint32_t target, uint8_t* destination,
                               uint32_t length)
{
    // Checked outside the frame, so a refused call neither builds the registry nor takes the lock.
    // Null with length 0 goes through to ReadLogPage32.
    if (destination == nullptr && length != 0) return status::kBadArgument;
    return InDeviceFrame(adapter, [&](Adapter& found) {
        return ReadLogPage32(found, capabilities_, static_cast<uint8_t>(channel), static_cast<uint8_t>(target),
                             destination, length);
    });
}

Status Library::WriteLogPage32h(uint32_t adapter, uint32_t channel, uint32_t target, const uint8_t* source,
                                uint32_t count)
{
    // The same rule as for reading: a null source is accepted only together with a count of 0.
    if (source == nullptr && count != 0) return status::kBadArgument;
    return InDeviceFrame(adapter, [&](Adapter& found) {
        return WriteLogPage32(found, capabilities_, static_cast<uint8_t>(channel), static_cast<uint8_t>(target), source,
                              count);
    });
}

} // namespace veldrane
