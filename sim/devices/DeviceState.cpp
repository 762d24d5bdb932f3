/*
 * Builds a device's changing state from its description and moves it forward in time. InitialState
 * gives the state at power-on. Settle then applies whatever has fallen due by the time it is
 * given: a finished format, a finished self-test, a new firmware revision. Nothing here runs on a
 * timer, so the state is current only as of the last Settle. Times are in milliseconds, with
 * power-on at 0.
 */
#include "sim/devices/DeviceState.h"

#include <algorithm>
#include <utility>

#include "common/Bytes.h"
#include "scsi/Layout.h"

namespace veldrane::sim {

namespace {

constexpr uint64_t kMillisecondsPerHour = 3600000;
constexpr uint64_t kProgressScale = 65536;
constexpr uint8_t kControlPage = 0x0A;
constexpr uint8_t kControlPageLength = 0x0A;
constexpr size_t kExtendedSelfTestTime = 10; // bytes 10-11 of the control page: seconds

// The control mode page a device that runs self-tests answers unless its
// description gives one: all zero but the extended self-test completion time,
// nothing changeable, not savable.
ModePageState ControlPage(const SelfTestSpec& selfTest)
{
    ModePageState page;
    page.code = kControlPage;
    page.savable = false;
    // The length byte counts what follows the header, so the page is the header plus that many
    // bytes.
    page.defaults.assign(scsi::mode::kPageHeader + kControlPageLength, 0);
    page.defaults[scsi::mode::kPageCode] = kControlPage;
    page.defaults[scsi::mode::kPageLength] = kControlPageLength;
    // The field has two bytes, so a longer time such as 70000 seconds is capped at 65535 instead
    // of wrapping to 4464.
    WriteBe(&page.defaults[kExtendedSelfTestTime], 2, std::min<uint32_t>(selfTest.extendedSeconds, 0xFFFF));
    // Copied only after the defaults are complete, so the three sets of values agree.
    page.saved = page.defaults;
    page.current = page.defaults;
    page.changeable.assign(page.defaults.size(), 0);
    return page;
}

} // namespace

// Gives the elapsed share in 65536ths: from 1000 to 3000, at 2000, it is 1000 * 65536 / 2000 =
// 32768. Before the start it is 0; at the end, or for an empty span, 0xFFFF. The early return also
// prevents a division by zero.
uint16_t Span::Progress(uint64_t now) const
{
    if (end <= start || now >= end) return 0xFFFF;
    const uint64_t done = now > start ? now - start : 0;
    return static_cast<uint16_t>(done * kProgressScale / (end - start));
}

DeviceState InitialState(const DeviceSpec& device)
{
    DeviceState state;
    state.inquiry = device.inquiry;
    state.readyAt = uint64_t{device.readiness.becomingReadySeconds} * 1000;
    for (const ModePageSpec& described : device.modePages) {
        ModePageState page;
        page.code = described.code;
        page.savable = described.savable;
        page.defaults = described.defaults;
        page.saved = described.saved;
        page.current = described.saved; // what a device takes up at power-on
        page.changeable = described.changeable;
        state.modePages.push_back(std::move(page));
    }
    const bool controlGiven = std::any_of(device.modePages.begin(), device.modePages.end(),
                                          [](const ModePageSpec& page) { return page.code == kControlPage; });
    if (device.selfTest && !controlGiven) {
        // Inserted before the first page with a higher code, so pages described in ascending order
        // stay in that order.
        auto at = std::find_if(state.modePages.begin(), state.modePages.end(),
                               [](const ModePageState& page) { return page.code > kControlPage; });
        state.modePages.insert(at, ControlPage(*device.selfTest));
    }
    // The state keeps the address of the described page, so the DeviceSpec must outlive it and its
    // logPages must not be reallocated.
    for (const LogPageSpec& described : device.logPages)
        state.logPages.push_back(LogPageState{&described, described.parameters});
    if (device.selfTest) state.selfTestLog.assign(device.selfTest->log.begin(), device.selfTest->log.end());
    return state;
}

// Counts full hours only and stops at 65535: 100 described hours at 7200000 ms give 102.
uint16_t PowerOnHours(const DeviceSpec& device, uint64_t now)
{
    const uint64_t start = device.selfTest ? device.selfTest->powerOnHours : 0;
    return static_cast<uint16_t>(std::min<uint64_t>(start + now / kMillisecondsPerHour, 0xFFFF));
}

// Moves the running test into the log and does nothing if none is running.
void EndSelfTest(DeviceState& state, const DeviceSpec& device, uint8_t result, uint64_t now)
{
    if (!state.selfTest || !device.selfTest) return;
    const SelfTestSpec& described = *device.selfTest;
    SelfTestResultSpec entry;
    entry.code = state.selfTest->code;
    entry.result = result;
    entry.powerOnHours = PowerOnHours(device, now);
    // Segment, failure address and sense belong to the described outcome, so a test that ends with
    // another result is logged without them.
    if (result == described.result) {
        entry.segment = described.segment;
        entry.failureAddress = described.failureAddress;
        entry.sense = described.sense;
    }
    // The newest entry goes to the front, so trimming at the back drops the oldest.
    state.selfTestLog.push_front(entry);
    if (state.selfTestLog.size() > kSelfTestResults) state.selfTestLog.pop_back();
    state.selfTest.reset();
}

void Settle(DeviceState& state, const DeviceSpec& device, uint64_t now)
{
    if (state.format && now >= state.format->end) state.format.reset();
    if (state.selfTest && now >= state.selfTest->time.end) {
        // Logged with the time the test ended, not the time of this call, so a late Settle does
        // not inflate the entry's power-on hours. A running test presumes that the device
        // describes self-tests.
        EndSelfTest(state, device, device.selfTest->result, state.selfTest->time.end);
    }
    // The new revision shows in the INQUIRY data only once the device is ready. Clearing it
    // afterwards makes the change happen once.
    if (state.nextRevision && now >= state.readyAt) {
        PutPadded(state.inquiry, scsi::inquiry::kRevision, scsi::inquiry::kRevisionWidth, *state.nextRevision);
        state.nextRevision.reset();
    }
}

} // namespace veldrane::sim
