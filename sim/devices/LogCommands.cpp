// LOG SENSE and LOG SELECT over the log pages a device keeps: the supported
// pages list (00h), the described pages, and the self-test results (10h) of a
// device that runs self-tests.
#include <algorithm>
#include <utility>

#include "common/Bytes.h"
#include "sim/devices/ScsiCommand.h"

namespace veldrane::sim {

namespace {

// LOG SENSE: PPC and SP in byte 1, page control and page code in byte 2, the
// subpage in byte 3, the parameter pointer in bytes 5-6, the allocation length
// in bytes 7-8. LOG SELECT: PCR and SP in byte 1, page control and page code in
// byte 2, the parameter list length in bytes 7-8.
constexpr size_t kLogFlags = 1;
constexpr uint8_t kParameterPointerControl = 0x02;
constexpr uint8_t kParameterCodeReset = 0x02;
constexpr size_t kPage = 2;
constexpr unsigned kLogPageControlShift = 6;
constexpr size_t kSubpage = 3;
constexpr size_t kParameterPointer = 5;
constexpr size_t kLogLength = 7;

enum LogPageControl : uint8_t { kThreshold = 0, kCumulative = 1, kDefaultThreshold = 2, kDefaultCumulative = 3 };

constexpr unsigned kSelfTestCodeShift = 5;

LogPageState* FindLogPage(DeviceState& state, uint8_t code)
{
    auto it = std::find_if(state.logPages.begin(), state.logPages.end(),
                           [code](const LogPageState& page) { return page.described->code == code; });
    return it == state.logPages.end() ? nullptr : &*it;
}

bool KeepsSelfTestPage(const Command& c) { return c.Device().selfTest.has_value(); }

// The page codes page 00h lists: as described, or every page the device has.
Bytes SupportedPages(const Command& c)
{
    if (c.Device().supportedLogPages) return *c.Device().supportedLogPages;
    Bytes codes = {scsi::logpage::kSupportedPages};
    for (const LogPageState& page : c.State().logPages) codes.push_back(page.described->code);
    if (KeepsSelfTestPage(c)) codes.push_back(scsi::logpage::kSelfTestResultsPage);
    std::sort(codes.begin() + 1, codes.end());
    return codes;
}

// One self-test result as a parameter of page 10h; the running test shows as
// in progress.
LogParameterSpec SelfTestParameter(uint16_t code, const SelfTestResultSpec& entry)
{
    namespace at = scsi::selftest;
    constexpr size_t kValue = scsi::logpage::kParameterHeader; // where the parameter's value starts
    LogParameterSpec parameter;
    parameter.code = code;
    parameter.control = at::kControl;
    parameter.value.assign(at::kParameterSize - kValue, 0);
    uint8_t* value = parameter.value.data();
    value[at::kCodeAndResult - kValue] =
        static_cast<uint8_t>((entry.code << kSelfTestCodeShift) | (entry.result & 0x0F));
    value[at::kSegment - kValue] = entry.segment;
    WriteBe(value + at::kPowerOnHours - kValue, 2, entry.powerOnHours);
    WriteBe(value + at::kFailureAddress - kValue, 4, static_cast<uint32_t>(entry.failureAddress >> 32));
    WriteBe(value + at::kFailureAddress + 4 - kValue, 4, static_cast<uint32_t>(entry.failureAddress));
    value[at::kSenseKey - kValue] = static_cast<uint8_t>(entry.sense.key & 0x0F);
    value[at::kAsc - kValue] = entry.sense.asc;
    value[at::kAscq - kValue] = entry.sense.ascq;
    return parameter;
}

// Twenty parameters, 0001h for the most recent result; unused ones zero.
std::vector<LogParameterSpec> SelfTestParameters(const Command& c)
{
    const DeviceState& state = c.State();
    SelfTestResultSpec running;
    if (state.selfTest) {
        running.code = state.selfTest->code;
        running.result = kSelfTestInProgress;
        running.powerOnHours = PowerOnHours(c.Device(), c.now);
    }
    SelfTestResultSpec unused;
    unused.failureAddress = 0;
    const size_t first = state.selfTest ? 1 : 0; // where the kept results start
    std::vector<LogParameterSpec> parameters;
    for (size_t i = 0; i < kSelfTestResults; ++i) {
        const SelfTestResultSpec* entry = &unused;
        if (i < first) {
            entry = &running;
        } else if (i - first < state.selfTestLog.size()) {
            entry = &state.selfTestLog[i - first];
        }
        parameters.push_back(SelfTestParameter(static_cast<uint16_t>(i + 1), *entry));
    }
    return parameters;
}

// The page header and the parameters from the pointer on. Laid out at its full
// size first: growing a short buffer leads GCC 12 to false out-of-bounds
// warnings.
Bytes BuildPage(uint8_t codeByte, const std::vector<LogParameterSpec>& parameters, uint16_t pointer)
{
    size_t size = scsi::logpage::kPageHeader;
    for (const LogParameterSpec& parameter : parameters) {
        if (parameter.code >= pointer) size += scsi::logpage::kParameterHeader + parameter.value.size();
    }
    Bytes page(size, 0);
    page[scsi::logpage::kPageCode] = codeByte;
    WriteBe(&page[scsi::logpage::kPageLength], 2, static_cast<uint32_t>(size - scsi::logpage::kPageHeader));
    size_t at = scsi::logpage::kPageHeader;
    for (const LogParameterSpec& parameter : parameters) {
        if (parameter.code < pointer) continue;
        WriteBe(&page[at + scsi::logpage::kParameterCode], 2, parameter.code);
        page[at + scsi::logpage::kParameterControl] = parameter.control;
        page[at + scsi::logpage::kParameterLength] = static_cast<uint8_t>(parameter.value.size());
        const auto value = page.begin() + static_cast<std::ptrdiff_t>(at + scsi::logpage::kParameterHeader);
        std::copy(parameter.value.begin(), parameter.value.end(), value);
        at += scsi::logpage::kParameterHeader + parameter.value.size();
    }
    return page;
}

// Back to the described values: the page the command names, or every page
// when it names 00h.
CommandOutcome ResetPages(Command& c, uint8_t code)
{
    if (code == scsi::logpage::kSupportedPages) {
        for (LogPageState& page : c.State().logPages) page.current = page.described->parameters;
        return {};
    }
    LogPageState* page = FindLogPage(c.State(), code);
    if (page == nullptr) return InvalidField();
    page->current = page->described->parameters;
    return {};
}

} // namespace

CommandOutcome LogSense(Command& c)
{
    const uint8_t control = static_cast<uint8_t>(c.cdb[kPage] >> kLogPageControlShift);
    const uint8_t code = c.cdb[kPage] & scsi::logpage::kPageCodeMask;
    const auto pointer = static_cast<uint16_t>(ReadBe(&c.cdb[kParameterPointer], 2));
    const size_t allocation = ReadBe(&c.cdb[kLogLength], 2);
    // Only cumulative values are kept; there are no thresholds.
    if ((c.cdb[kLogFlags] & kParameterPointerControl) != 0 || c.cdb[kSubpage] != 0 ||
        (control != kCumulative && control != kDefaultCumulative)) {
        return InvalidField();
    }
    if (code == scsi::logpage::kSupportedPages) {
        if (pointer != 0) return InvalidField();
        const Bytes codes = SupportedPages(c);
        Bytes page(scsi::logpage::kPageHeader + codes.size(), 0);
        WriteBe(&page[scsi::logpage::kPageLength], 2, static_cast<uint32_t>(codes.size()));
        std::copy(codes.begin(), codes.end(), page.begin() + scsi::logpage::kPageHeader);
        return DataIn(page, allocation, c.room);
    }
    std::vector<LogParameterSpec> parameters;
    uint8_t codeByte = code;
    if (code == scsi::logpage::kSelfTestResultsPage && KeepsSelfTestPage(c)) {
        parameters = SelfTestParameters(c);
    } else {
        const LogPageState* page = FindLogPage(c.State(), code);
        if (page == nullptr) return InvalidField();
        parameters = control == kCumulative ? page->current : page->described->parameters;
        codeByte = static_cast<uint8_t>(code | page->described->flags);
    }
    if (pointer != 0 && (parameters.empty() || pointer > parameters.back().code)) return InvalidField();
    return DataIn(BuildPage(codeByte, parameters, pointer), allocation, c.room);
}

CommandOutcome LogSelect(Command& c)
{
    const uint8_t control = static_cast<uint8_t>(c.cdb[kPage] >> kLogPageControlShift);
    const uint8_t code = c.cdb[kPage] & scsi::logpage::kPageCodeMask;
    const size_t length = ReadBe(&c.cdb[kLogLength], 2);
    const bool reset = (c.cdb[kLogFlags] & kParameterCodeReset) != 0;
    if (reset && length != 0) return InvalidField();
    if (reset || (control == kDefaultCumulative && length == 0)) return ResetPages(c, code);
    if (length == 0) return {};
    if (control != kCumulative) return InvalidField();
    const uint8_t* list = ParameterList(c, length);
    if (list == nullptr) return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kParameterListLengthError);

    // Every parameter is checked before any is changed.
    std::vector<std::pair<LogParameterSpec*, Bytes>> changes;
    size_t at = 0;
    while (at < length) {
        if (length - at < scsi::logpage::kPageHeader) return InvalidParameter();
        const uint8_t* header = list + at;
        const size_t end = at + scsi::logpage::kPageHeader + ReadBe(header + scsi::logpage::kPageLength, 2);
        if ((header[scsi::logpage::kPageCode] & scsi::logpage::kSubpageFormat) != 0 ||
            header[scsi::logpage::kSubpageCode] != 0 || end > length) {
            return InvalidParameter();
        }
        LogPageState* page = FindLogPage(c.State(), header[scsi::logpage::kPageCode] & scsi::logpage::kPageCodeMask);
        if (page == nullptr) return InvalidParameter();
        size_t next = at + scsi::logpage::kPageHeader;
        while (next < end) {
            if (end - next < scsi::logpage::kParameterHeader) return InvalidParameter();
            const uint8_t* parameter = list + next;
            const auto parameterCode = static_cast<uint16_t>(ReadBe(parameter + scsi::logpage::kParameterCode, 2));
            const size_t valueLength = parameter[scsi::logpage::kParameterLength];
            if (valueLength > end - next - scsi::logpage::kParameterHeader) return InvalidParameter();
            auto kept = std::find_if(page->current.begin(), page->current.end(),
                                     [&](const LogParameterSpec& p) { return p.code == parameterCode; });
            if (kept == page->current.end() || kept->value.size() != valueLength) return InvalidParameter();
            const uint8_t* value = parameter + scsi::logpage::kParameterHeader;
            changes.emplace_back(&*kept, Bytes(value, value + valueLength));
            next += scsi::logpage::kParameterHeader + valueLength;
        }
        at = end;
    }
    for (auto& [parameter, value] : changes) parameter->value = std::move(value);
    return {};
}

} // namespace veldrane::sim
