/*
 * Renders a logged request as one line by starting a Line with the operation's name, appending the
 * fields that matter for that operation and closing with the result. DescribeRequest chooses the
 * fields in one switch; control requests and library calls have helpers, since their fields depend
 * on what the request holds. Each field goes through Line::Field, which keeps the name=value form
 * uniform. Fields appear in the order of the calls, so reordering calls changes the log's format.
 */
#include "sim/RequestText.h"

#include <cstdio>
#include <string_view>

#include "sim/Bytes.h"
#include "sim/Text.h"

namespace veldrane::sim {

namespace {

// Builds a line field by field.
class Line {
public:
    explicit Line(Operation operation) : text_(OperationName(operation)) {}

    // Text between double quotes as given, its control characters as \xNN so
    // that the line stays one line.
    Line& Text(const char* name, std::string_view value)
    {
        std::string shown;
        for (char c : value) {
            // Where char is signed, a byte from 80h up would be negative and pass the test below
            // 0x20; the unsigned form lets such bytes through unescaped. A line feed becomes the
            // four characters \x0A.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F) {
                // Holds the four characters of an escape and the terminating zero.
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", byte);
                shown += escape;
            } else {
                shown += c;
            }
        }
        return Field(name, Quoted(shown));
    }
    Line& Number(const char* name, uint32_t value) { return Field(name, std::to_string(value)); }
    Line& Bits(const char* name, uint32_t value) { return Field(name, HexNumber(value)); }
    // Puts the blank before the name, which relies on the constructor having placed the
    // operation's name first. The value goes in unchanged, so quoting and escaping must be done
    // before, as Text does. Returning the line lets calls be chained.
    Line& Field(const char* name, const std::string& value)
    {
        text_ += ' ';
        text_ += name;
        text_ += '=';
        text_ += value;
        return *this;
    }
    // The result always comes last.
    std::string Result(uint32_t result) { return Number("result", result).text_; }

private:
    std::string text_;
};

// Writes one of two forms, chosen by whether a command descriptor block was recorded. Without one,
// the sizes of the control call are shown; with one, the block, the direction and the data phase
// take their place, and the in, out and returned sizes are left out.
std::string DescribeControl(const Request& request)
{
    Line line(request.operation);
    line.Text("path", request.path).Bits("code", request.code);
    if (request.command.empty()) {
        line.Number("in", request.inSize).Number("out", request.outSize).Number("returned", request.returned);
        return line.Result(request.result);
    }
    // A pass-through: its command and data phase.
    // Appended piece by piece: GCC 12's optimiser misreads "[" + text as an
    // overlapping copy.
    std::string cdb(1, '[');
    cdb += Hex(request.command);
    cdb += ']';
    line.Field("cdb", cdb).Field("direction", DirectionName(request.direction));
    // A command without a data phase gets no transfer field at all, rather than transfer=0, which
    // therefore marks a command that has a direction but asks for no bytes.
    if (request.direction != DataDirection::None) line.Number("transfer", TransferLength(request));
    if (request.direction == DataDirection::Out) {
        // Only a checksum of the sent data is logged, so a large transfer still makes a short
        // line. It covers the bytes actually present in the input, which can be fewer than the
        // transfer field says; when there are none it reads 00000000.
        const Bytes sent = DataSent(request);
        char crc[16];
        // Zero-padded to eight digits, so that checksums have one width in the log; the cast
        // matches the argument type that %X expects.
        std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(Crc32(sent.data(), sent.size())));
        line.Field("data-crc32", crc);
    }
    return line.Result(request.result);
}

// A call of the vendor array library: the device name it opens, the handle,
// the numbers it was given, the container entry, what came back.
void DescribeLibraryCall(const Request& request, Line& line)
{
    line.Text("name", request.name);
    // The optional fields of a library call are left out when empty, so a call that names no
    // device has no path field.
    if (!request.path.empty()) line.Text("path", request.path);
    line.Number("handle", request.index);
    if (!request.arguments.empty()) {
        std::string numbers(1, '[');
        for (size_t i = 0; i < request.arguments.size(); ++i) {
            // The blank goes before every number but the first: 1, 0 and 7 give [1 0 7].
            if (i != 0) numbers += ' ';
            numbers += std::to_string(request.arguments[i]);
        }
        numbers += ']';
        line.Field("arguments", numbers);
    }
    if (!request.input.empty()) {
        std::string entry(1, '[');
        entry += Hex(request.input);
        entry += ']';
        line.Field("entry", entry);
    }
    line.Number("returned", request.returned);
}

} // namespace

std::string DescribeRequest(const Request& request)
{
    Line line(request.operation);
    switch (request.operation) {
    case Operation::Open:
        line.Text("path", request.path).Bits("access", request.access).Bits("share", request.share);
        line.Number("disposition", request.disposition);
        break;
    case Operation::Control:
        // The helper builds its own Line from the start, so its text is returned as it is and the
        // line begun above is dropped.
        return DescribeControl(request);
    case Operation::Read:
        line.Text("path", request.path).Number("out", request.outSize).Number("returned", request.returned);
        break;
    case Operation::Write:
        line.Text("path", request.path).Number("in", request.inSize).Number("returned", request.returned);
        break;
    case Operation::Close:
    case Operation::FileSize:
    case Operation::Remove:
    case Operation::Find:
    case Operation::RegistryOpen:
    case Operation::RegistryClose:
    case Operation::LibraryLoad:
        line.Text("path", request.path);
        break;
    case Operation::RegistryQuery:
        line.Text("path", request.path).Text("name", request.name);
        line.Number("out", request.outSize).Number("returned", request.returned);
        break;
    case Operation::RegistryEnum:
        line.Text("path", request.path).Number("index", request.index).Text("name", request.name);
        line.Number("out", request.outSize).Number("returned", request.returned);
        break;
    case Operation::DriveMask:
        line.Bits("returned", request.returned);
        break;
    case Operation::DriveType:
        line.Text("path", request.path).Number("returned", request.returned);
        break;
    case Operation::SystemDirectory:
    case Operation::WindowsDirectory:
        line.Number("out", request.outSize);
        break;
    case Operation::ExpandEnvironment:
        line.Text("path", request.path).Number("out", request.outSize).Number("returned", request.returned);
        break;
    case Operation::LibraryFunction:
        line.Text("name", request.name);
        break;
    case Operation::LibraryCall:
        DescribeLibraryCall(request, line);
        break;
    case Operation::Sleep:
        line.Number("milliseconds", request.milliseconds);
        break;
    // These have no fields of their own; the line is the operation's name and the result.
    case Operation::Memory:
    case Operation::PageInformation:
    case Operation::LibraryClose:
        break;
    }
    return line.Result(request.result);
}

} // namespace veldrane::sim
