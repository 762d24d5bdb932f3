// One command the library sent to its host, as a tracing host (TracingHost.h)
// saw it: what the request asked, read from its own layout, and what came
// back, read only as far as the reply returned it. A field the request or the
// reply did not carry is absent (empty or unset), never guessed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veldrane {

enum class TraceKind : uint8_t {
    PassThrough,   // IOCTL_SCSI_PASS_THROUGH
    AmiMiniport,   // IOCTL_SCSI_MINIPORT in the AMI controllers' layout
    MylexMiniport, // IOCTL_SCSI_MINIPORT in the Mylex controllers' layout
    IdacRequest,   // the IDAC RAID driver's request
    ArrayLibrary,  // a call of the vendor array library
    Smart,         // the SMART and IDE control codes
    Control,       // any other control code
};

// "pass-through", "ami-miniport", "mylex-miniport", "idac-request",
// "array-library", "smart", "control".
const char* TraceKindName(TraceKind kind);

enum class TraceDirection : uint8_t { None, In, Out };

// "none", "in", "out".
const char* TraceDirectionName(TraceDirection direction);

struct TraceAddress {
    uint8_t channel = 0;
    uint8_t target = 0;
    uint8_t lun = 0;
};

struct TracedCommand {
    std::chrono::nanoseconds start{};   // when the call began, from the tracing host's creation
    std::chrono::nanoseconds elapsed{}; // how long the call took
    // The path the handle was opened with; for array library calls the
    // library's name.
    std::string path;
    TraceKind kind = TraceKind::Control;
    uint32_t code = 0;              // the control code; 0 for array library calls
    std::string call;               // array library calls: the function's exported name
    std::optional<uint8_t> request; // AMI and Mylex: the request's command byte
    std::vector<uint8_t> cdb;       // the command descriptor block, as long as the request says
    std::vector<uint8_t> registers; // SMART commands: the IDE registers, features to command
    std::optional<TraceAddress> address;
    TraceDirection direction = TraceDirection::None; // None when no data is asked for
    uint32_t dataLength = 0;                         // the data the request asks to move
    uint32_t inSize = 0;
    uint32_t outSize = 0;
    uint32_t returned = 0; // bytes the host said it returned
    // The host's result, 0 or its error number; for array library calls the
    // call's own result, absent for the calls that return nothing.
    std::optional<uint32_t> result;
    std::optional<uint32_t> status;     // the SCSI status, or the controller's completion status word (Mylex)
    std::optional<uint32_t> completion; // the IDAC driver's completion code
    std::vector<uint8_t> sense;         // the sense bytes the reply holds
    std::optional<uint32_t> moved;      // the data bytes the reply says were moved
};

class TraceSink {
public:
    virtual ~TraceSink() = default;
    // Called once for each command, after it returned; from whichever thread
    // made the call, possibly from several at once.
    virtual void Command(const TracedCommand& command) = 0;
};

} // namespace veldrane
