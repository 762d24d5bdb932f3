#include "support/RequestLog.h"

#include "sim/Bytes.h"
#include "sim/Text.h"
#include "support/Hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace veldrane::testing {

namespace {

// A row with its command bytes read from their text.
struct Expected {
    const RequestRow* row;
    std::optional<sim::Bytes> cdb;
};

template <typename T>
bool Agrees(const std::optional<T>& expected, const T& actual)
{
    return !expected || *expected == actual;
}

bool Agrees(const ExpectedText& expected, const std::string& actual) { return !expected || *expected == actual; }

bool Matches(const Expected& expected, const sim::Request& request)
{
    const RequestRow& row = *expected.row;
    return row.operation == request.operation && Agrees(row.path, request.path) && Agrees(row.code, request.code) &&
           Agrees(expected.cdb, request.command) && Agrees(row.direction, request.direction) &&
           Agrees(row.inSize, request.inSize) && Agrees(row.outSize, request.outSize) &&
           Agrees(row.access, request.access) && Agrees(row.share, request.share) &&
           Agrees(row.disposition, request.disposition) && Agrees(row.result, request.result);
}

// Which fields the rows of one operation name: the ones shown for the logged
// requests of that operation.
struct Shown {
    bool code = false, cdb = false, direction = false, inSize = false, outSize = false, access = false, share = false,
         disposition = false, result = false;
};

Shown FieldsOf(const RequestRow& row)
{
    return Shown{row.code.has_value(),   row.cdb.has_value(),         row.direction.has_value(),
                 row.inSize.has_value(), row.outSize.has_value(),     row.access.has_value(),
                 row.share.has_value(),  row.disposition.has_value(), row.result.has_value()};
}

void Merge(Shown& into, const Shown& more)
{
    into.code |= more.code;
    into.cdb |= more.cdb;
    into.direction |= more.direction;
    into.inSize |= more.inSize;
    into.outSize |= more.outSize;
    into.access |= more.access;
    into.share |= more.share;
    into.disposition |= more.disposition;
    into.result |= more.result;
}

std::string Describe(const RequestRow& row)
{
    std::ostringstream out;
    out << sim::OperationName(row.operation);
    if (row.path) out << " path=\"" << *row.path << "\"";
    if (row.code) out << " code=" << sim::HexNumber(*row.code);
    if (row.cdb) out << " cdb=[" << *row.cdb << "]";
    if (row.direction) out << " direction=" << sim::DirectionName(*row.direction);
    if (row.inSize) out << " inSize=" << *row.inSize;
    if (row.outSize) out << " outSize=" << *row.outSize;
    if (row.access) out << " access=" << sim::HexNumber(*row.access);
    if (row.share) out << " share=" << sim::HexNumber(*row.share);
    if (row.disposition) out << " disposition=" << *row.disposition;
    if (row.result) out << " result=" << *row.result;
    return out.str();
}

std::string Describe(const sim::Request& request, const Shown& shown)
{
    std::ostringstream out;
    out << sim::OperationName(request.operation);
    if (!request.path.empty()) out << " path=\"" << request.path << "\"";
    if (shown.code) out << " code=" << sim::HexNumber(request.code);
    if (shown.cdb) out << " cdb=[" << Hex(request.command) << "]";
    if (shown.direction) out << " direction=" << sim::DirectionName(request.direction);
    if (shown.inSize) out << " inSize=" << request.inSize;
    if (shown.outSize) out << " outSize=" << request.outSize;
    if (shown.access) out << " access=" << sim::HexNumber(request.access);
    if (shown.share) out << " share=" << sim::HexNumber(request.share);
    if (shown.disposition) out << " disposition=" << request.disposition;
    if (shown.result) out << " result=" << request.result;
    return out.str();
}

// Pairs rows with requests, keeping the order of both and as many pairs as
// there can be (a longest common subsequence): the rows and requests left over
// are the differences.
void PairInOrder(const std::vector<Expected>& rows, const std::vector<sim::Request>& requests,
                 std::vector<bool>& rowPaired, std::vector<bool>& requestPaired)
{
    const std::size_t n = rows.size(), m = requests.size();
    // longest[i][j]: pairs possible between rows from i and requests from j.
    std::vector<std::vector<std::size_t>> longest(n + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            longest[i][j] = Matches(rows[i], requests[j]) ? longest[i + 1][j + 1] + 1
                                                          : std::max(longest[i + 1][j], longest[i][j + 1]);
        }
    }
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
        if (Matches(rows[i], requests[j]) && longest[i][j] == longest[i + 1][j + 1] + 1) {
            rowPaired[i++] = true;
            requestPaired[j++] = true;
        } else if (longest[i + 1][j] >= longest[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
}

void Compare(const std::vector<sim::Request>& requests, const std::vector<RequestRow>& rows, const std::string& which,
             const std::source_location& where)
{
    std::vector<Expected> expected;
    std::map<sim::Operation, Shown> shown;
    for (const RequestRow& row : rows) {
        Expected entry{&row, std::nullopt};
        if (row.cdb) {
            sim::Bytes bytes;
            std::string why;
            if (!sim::ParseHex(*row.cdb, &bytes, &why)) {
                ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
                    << "row " << expected.size() << " (" << Describe(row) << "): " << why;
                return;
            }
            entry.cdb = bytes;
        }
        expected.push_back(entry);
        Merge(shown[row.operation], FieldsOf(row));
    }

    std::vector<bool> rowPaired(rows.size(), false), requestPaired(requests.size(), false);
    PairInOrder(expected, requests, rowPaired, requestPaired);

    std::ostringstream issues;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rowPaired[r]) continue;
        std::size_t j = 0;
        while (j < requests.size() && (requestPaired[j] || !Matches(expected[r], requests[j]))) ++j;
        if (j < requests.size()) {
            requestPaired[j] = true;
            issues << "  out of order: row " << r << " (" << Describe(rows[r]) << ") is request " << j << "\n";
        } else {
            issues << "  missing: row " << r << " (" << Describe(rows[r]) << ")\n";
        }
    }
    for (std::size_t j = 0; j < requests.size(); ++j) {
        if (!requestPaired[j]) {
            issues << "  extra: request " << j << " (" << Describe(requests[j], shown[requests[j].operation]) << ")\n";
        }
    }
    if (issues.str().empty()) return;

    std::ostringstream message;
    message << "The requests" << which << " differ from the rows:\n" << issues.str() << "rows:\n";
    for (std::size_t r = 0; r < rows.size(); ++r) message << "  " << r << ": " << Describe(rows[r]) << "\n";
    message << "requests" << which << ":\n";
    for (std::size_t j = 0; j < requests.size(); ++j) {
        message << "  " << j << ": " << Describe(requests[j], shown[requests[j].operation]) << "\n";
    }
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << message.str();
}

} // namespace

std::vector<sim::Request> WholeLog(const sim::Machine& machine, std::source_location where)
{
    const size_t dropped = machine.DroppedRequests();
    if (dropped != 0) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "the machine's log dropped its " << dropped
            << " oldest requests since it was last cleared: clear it closer to the calls, or raise its limit";
    }
    return machine.Log();
}

void ExpectRequests(const sim::Machine& machine, const std::vector<RequestRow>& rows, std::source_location where)
{
    Compare(WholeLog(machine, where), rows, "", where);
}

void ExpectRequestsOf(const sim::Machine& machine, std::initializer_list<sim::Operation> operations,
                      const std::vector<RequestRow>& rows, std::source_location where)
{
    std::string which = " of";
    for (sim::Operation operation : operations) {
        which += std::string(which.size() > 3 ? ", " : " ") + sim::OperationName(operation);
    }
    std::vector<sim::Request> requests;
    for (const sim::Request& request : WholeLog(machine, where)) {
        if (std::find(operations.begin(), operations.end(), request.operation) != operations.end()) {
            requests.push_back(request);
        }
    }
    Compare(requests, rows, which, where);
}

std::vector<std::string> CommandsSent(const sim::Machine& machine, std::optional<uint8_t> opcode)
{
    std::vector<std::string> commands;
    for (const sim::Request& request : WholeLog(machine)) {
        if (request.command.empty() || (opcode && request.command[0] != *opcode)) continue;
        commands.push_back(Hex(request.command));
    }
    return commands;
}

} // namespace veldrane::testing
