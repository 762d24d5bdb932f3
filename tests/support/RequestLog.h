// Ordered expectations on the simulated machine's request log: each row names
// an operation and the fields that matter; fields left unset are not compared.
//
//     ExpectRequests(*machine, {
//         {.operation = sim::Operation::Open, .path = "\\\\.\\SCSI0:"},
//         {.operation = sim::Operation::Control, .code = 0x4D004, .cdb = "12 00 00 00 24 00",
//          .direction = sim::DataDirection::In},
//         {.operation = sim::Operation::Close},
//     });
#pragma once

#include "sim/Machine.h"
#include "sim/Request.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

namespace veldrane::testing {

// Text a row may give or leave unset. Its string always exists, so copying a
// row never reads an unset one (GCC 12's optimiser reports a copy of an
// std::optional<std::string> inside an initializer list as possibly
// uninitialised).
class ExpectedText {
public:
    ExpectedText() = default;
    ExpectedText(const char* text) : set_(true), text_(text) {}
    ExpectedText(std::string text) : set_(true), text_(std::move(text)) {}

    bool has_value() const { return set_; }
    explicit operator bool() const { return set_; }
    const std::string& operator*() const { return text_; }

private:
    bool set_ = false;
    std::string text_;
};

struct RequestRow {
    sim::Operation operation = sim::Operation::Open;
    ExpectedText path{};
    std::optional<uint32_t> code{}; // control code
    ExpectedText cdb{};             // command bytes as hex text ("12 00 00 00 24 00")
    std::optional<sim::DataDirection> direction{};
    std::optional<uint32_t> inSize{};
    std::optional<uint32_t> outSize{};
    std::optional<uint32_t> access{};
    std::optional<uint32_t> share{};
    std::optional<uint32_t> disposition{};
    std::optional<uint32_t> result{}; // the host error number answered
};

// The machine's log since it was last cleared; fails the test, at the
// caller's line, when the log had to drop older requests of it.
std::vector<sim::Request> WholeLog(const sim::Machine& machine,
                                   std::source_location where = std::source_location::current());

// Fails the test, at the caller's line, unless the whole log is the rows in
// order: the message names every missing, extra and out-of-order request and
// lists the rows and the log.
void ExpectRequests(const sim::Machine& machine, const std::vector<RequestRow>& rows,
                    std::source_location where = std::source_location::current());

// The same over the logged requests of the given operations only; requests of
// other operations are passed over.
void ExpectRequestsOf(const sim::Machine& machine, std::initializer_list<sim::Operation> operations,
                      const std::vector<RequestRow>& rows,
                      std::source_location where = std::source_location::current());

// The command descriptor blocks that reached the machine's devices, as hex
// text in order; only those of one operation code when given.
std::vector<std::string> CommandsSent(const sim::Machine& machine, std::optional<uint8_t> opcode = std::nullopt);

// The data a data-out pass-through request sent to its device (sim/Request.h).
using sim::DataSent;

} // namespace veldrane::testing
