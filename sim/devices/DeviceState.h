// What a simulated device keeps and changes while it runs: the INQUIRY data it
// answers (its revision changes with a firmware download), when it is ready,
// a running format or self-test, its self-test results, its mode pages and
// log pages, a download in progress and the last image that arrived whole. Times are milliseconds of the machine's
// virtual clock since the machine started; the machine's mutex guards it all.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sim/Bytes.h"
#include "sim/description/Description.h"

namespace veldrane::sim {

// A stretch of virtual time.
struct Span {
    uint64_t start = 0;
    uint64_t end = 0;
    // The progress indication at now: the part done, of 65536.
    uint16_t Progress(uint64_t now) const;
};

// A mode page as a device keeps it; every copy is the whole page, header
// included, with PS clear.
struct ModePageState {
    uint8_t code = 0;
    bool savable = true;
    Bytes defaults;
    Bytes saved;
    Bytes current;
    Bytes changeable;
};

struct LogPageState {
    const LogPageSpec* described = nullptr;
    std::vector<LogParameterSpec> current; // the cumulative values
};

struct RunningSelfTest {
    uint8_t code = 0;
    Span time;
};

// An image arriving in segments.
struct Download {
    Bytes image;           // as long as a complete image
    uint32_t received = 0; // the bytes from the start that have arrived
};

struct DeviceState {
    Bytes inquiry;
    uint64_t readyAt = 0;                       // becoming ready before this
    std::optional<std::string> nextRevision;    // reported once the device is ready
    std::optional<Span> format;                 // a format running in the background
    std::optional<RunningSelfTest> selfTest;    // a self-test running in the background
    std::deque<SelfTestResultSpec> selfTestLog; // most recent first
    std::vector<ModePageState> modePages;       // ascending codes
    std::vector<LogPageState> logPages;         // ascending codes
    std::optional<Download> download;
    std::optional<Bytes> assembledImage; // the last complete image, taken or refused
};

// The state of a device at power-on.
DeviceState InitialState(const DeviceSpec& device);

// Brings the state to now: a format or self-test whose time is up is done, and
// a device that became ready reports its new revision.
void Settle(DeviceState& state, const DeviceSpec& device, uint64_t now);

// Ends the running self-test with result at now, as its log entry records it.
void EndSelfTest(DeviceState& state, const DeviceSpec& device, uint8_t result, uint64_t now);

// The power-on hours a device counts at now.
uint16_t PowerOnHours(const DeviceSpec& device, uint64_t now);

// The self-test results log keeps this many results.
constexpr size_t kSelfTestResults = 20;

// SELF-TEST RESULTS of a test that did not end by itself.
constexpr uint8_t kSelfTestAbortedByCommand = 1; // SEND DIAGNOSTIC with the abort code
constexpr uint8_t kSelfTestAborted = 2;          // by a command that a self-test gives way to
constexpr uint8_t kSelfTestInProgress = 15;

} // namespace veldrane::sim
