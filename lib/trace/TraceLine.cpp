/*
 * Renders a traced command as one line, as text or as JSON, from the same helpers. Operation picks
 * the most telling name the command offers, Outcome condenses result and status for the text form,
 * and SenseOf decodes the sense bytes for both. TraceText joins its fields with two blanks;
 * TraceJson passes them to a JsonObject, which escapes text values. The command is only read, and
 * nothing is kept between calls.
 */
#include "trace/TraceLine.h"

#include "common/NameTable.h"
#include "scsi/OperationNames.h"
#include "scsi/SenseData.h"
#include "scsi/SenseNames.h"
#include "windows/AtaSmart.h"
#include "windows/ControlCodes.h"
#include "windows/Records.h"

#include <cstddef>

namespace veldrane {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Gives exactly two digits from the low eight bits and drops the rest: 5 becomes "05" and 1A5h
// becomes "A5".
std::string HexByte(uint32_t value) { return {kDigits[(value >> 4) & 0x0F], kDigits[value & 0x0F]}; }

std::string HexNumber(uint32_t value)
{
    std::string text;
    // Digits come out lowest first, hence the insertion at the front. Testing after the step makes
    // 0 print as "0" and not as an empty string.
    do {
        text.insert(text.begin(), kDigits[value & 0x0F]);
        value >>= 4;
    } while (value != 0);
    return text;
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (uint8_t byte : bytes) {
        if (!text.empty()) text += ' ';
        text += HexByte(byte);
    }
    return text;
}

// Milliseconds with three decimals, rounded to the microsecond.
std::string Milliseconds(std::chrono::nanoseconds time)
{
    // Adding half a microsecond before the division rounds to the nearest: 1234567 ns becomes 1235
    // and prints as "1.235". The unsigned cast expects a time that is not negative.
    const auto micro = static_cast<uint64_t>((time.count() + 500) / 1000);
    std::string fraction = std::to_string(micro % 1000);
    // The remainder has one to three digits, so the padding count cannot go below zero; 5
    // microseconds print as "0.005".
    return std::to_string(micro / 1000) + "." + std::string(3 - fraction.size(), '0') + fraction;
}

constexpr NamedNumber kControls[] = {
    {win::kIoctlScsiPassThrough, "IOCTL_SCSI_PASS_THROUGH"},
    {win::kIoctlScsiMiniport, "IOCTL_SCSI_MINIPORT"},
    {win::kIoctlScsiGetInquiryData, "IOCTL_SCSI_GET_INQUIRY_DATA"},
    {win::kIoctlScsiGetAddress, "IOCTL_SCSI_GET_ADDRESS"},
    {win::kIoctlDiskGetDriveGeometry, "IOCTL_DISK_GET_DRIVE_GEOMETRY"},
    {win::kSmartGetVersion, "SMART_GET_VERSION"},
    {win::kSmartSendDriveCommand, "SMART_SEND_DRIVE_COMMAND"},
    {win::kSmartRcvDriveData, "SMART_RCV_DRIVE_DATA"},
    {win::kIoctlVolumeGetDiskExtents, "IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS"},
    {win::kIoctlIdacRequest, "IDAC DRIVER REQUEST"},
};

constexpr NamedNumber kSmartFeatures[] = {
    {win::ata::kSmartReadData, "SMART READ DATA"},
    {win::ata::kSmartReadThresholds, "SMART READ ATTRIBUTE THRESHOLDS"},
    {win::ata::kSmartEnableOperations, "SMART ENABLE OPERATIONS"},
    {win::ata::kSmartReturnStatus, "SMART RETURN STATUS"},
};

// An ATA command from its registers, in the order of win::IdeRegisters.
std::string AtaName(const std::vector<uint8_t>& registers)
{
    // The indexes are not checked here: Operation calls this only when the registers reach past
    // the command register, and the feature register lies before it.
    const uint8_t command = registers[offsetof(win::IdeRegisters, command)];
    const uint8_t feature = registers[offsetof(win::IdeRegisters, features)];
    // SMART operations share one command code and differ in the feature register, so the feature
    // matters for that code alone.
    if (command != win::ata::kSmartCommand) return "ATA command " + HexByte(command) + "h";
    const char* name = NameIn(kSmartFeatures, feature);
    return name != nullptr ? name : "SMART feature " + HexByte(feature) + "h";
}

// The order of the tests decides the name. A pass-through with a command block is named by its
// opcode, though its control code is in kControls too; the control code is the last resort. A
// request number gives the name just for the two miniport kinds tested here.
std::string Operation(const TracedCommand& command)
{
    if (command.kind == TraceKind::ArrayLibrary) return command.call;
    if (!command.cdb.empty()) return scsi::OperationName(command.cdb[0]);
    if (command.registers.size() > offsetof(win::IdeRegisters, command)) return AtaName(command.registers);
    if (command.request && command.kind == TraceKind::AmiMiniport)
        return "AMI request " + HexByte(*command.request) + "h";
    if (command.request && command.kind == TraceKind::MylexMiniport) {
        return "Mylex request " + HexByte(*command.request) + "h";
    }
    // Without a fallback argument a missing name comes back as null, which lets the code itself be
    // printed: 1234h gives "control 0x1234".
    const char* name = NameIn(kControls, command.code);
    return name != nullptr ? name : "control 0x" + HexNumber(command.code);
}

std::string StatusText(uint32_t status)
{
    // Held as a std::string so that the comparison below is by characters and not by pointer.
    // StatusName marks a missing name with "unknown", not null.
    const std::string name = scsi::StatusName(status);
    return name != "unknown" ? name : "status " + HexNumber(status) + "h";
}

std::string Outcome(const TracedCommand& command)
{
    if (command.kind == TraceKind::ArrayLibrary) {
        return command.result ? "result " + std::to_string(*command.result) : "done";
    }
    // A host error ends the text: a recorded status or completion is then left out here, while
    // TraceJson still writes it. An absent result counts as no error.
    if (command.result.value_or(0) != 0) return "error " + std::to_string(*command.result);
    std::string text = command.status ? StatusText(*command.status) : "ok";
    if (command.completion) text += " completion " + std::to_string(*command.completion);
    return text;
}

SenseData SenseOf(const TracedCommand& command)
{
    // An empty vector may give a null pointer; ReadSenseData accepts that and returns no fields.
    return ReadSenseData(command.sense.data(), static_cast<uint32_t>(command.sense.size()));
}

std::string SenseText(const TracedCommand& command)
{
    const SenseData sense = SenseOf(command);
    // Appended piece by piece: GCC 12's optimiser misreads "text" + text as an
    // overlapping copy.
    std::string text;
    // The key is absent when the response code is of neither format or the bytes end before it.
    // The raw bytes are shown instead.
    if (!sense.key) {
        text = "sense ";
        text += Hex(command.sense);
        return text;
    }
    text = scsi::SenseKeyName(*sense.key);
    // The name belongs to the pair, so a reply cut between the two codes shows the key name alone;
    // TraceJson still writes the asc it has.
    if (sense.asc && sense.ascq) {
        text += ' ';
        text += HexByte(*sense.asc);
        text += '/';
        text += HexByte(*sense.ascq);
        if (const char* name = scsi::AdditionalSenseName(*sense.asc, *sense.ascq)) {
            text += ' ';
            text += name;
        }
    }
    return text;
}

// A JSON object written member by member.
class JsonObject {
public:
    void Number(const char* key, uint64_t value) { Raw(key, std::to_string(value)); }
    void Text(const char* key, std::string_view value)
    {
        std::string quoted = "\"";
        quoted += JsonEscaped(value);
        quoted += '"';
        Raw(key, quoted);
    }
    // Both key and value go in unescaped: the value must already be valid JSON, and the key must
    // need no escaping. Text quotes and escapes before it calls this.
    void Raw(const char* key, const std::string& value)
    {
        // text_ starts as the opening brace, so a size above 1 means a member is already there and
        // a comma is due.
        text_ += text_.size() > 1 ? ",\"" : "\"";
        text_ += key;
        text_ += "\":";
        text_ += value;
    }
    // Returns a closed copy and leaves text_ open.
    std::string Close() { return text_ + "}"; }

private:
    std::string text_ = "{";
};

// The bytes of a valid UTF-8 sequence at text[at], 0 for none.
size_t Utf8Length(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    // Bytes 80h-BFh continue a sequence, and C0h, C1h and F5h up occur in no valid one; for these
    // the length stays 0.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    // Tested before the bytes after the lead are read, so a sequence cut off by the end of the
    // text is refused without reading past it.
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    }
    // Overlong forms, surrogates and code points beyond 10FFFFh.
    const auto second = static_cast<unsigned char>(text[at + 1]);
    // E0h 9Fh BFh would spell 7FFh, which fits in two bytes, and EDh A0h 80h the surrogate D800h.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90)) {
        return 0;
    }
    return length;
}

} // namespace

std::string JsonEscaped(std::string_view text)
{
    std::string escaped;
    // The step is at the foot of the loop, since a kept UTF-8 sequence takes two to four bytes at
    // once.
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += static_cast<char>(c);
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (c >= 0x20 && c < 0x80) {
            escaped += static_cast<char>(c);
        } else if (c >= 0x80 && (length = Utf8Length(text, i)) != 0) {
            escaped.append(text.substr(i, length));
        } else {
            length = 1;
            escaped += "\\u00" + HexByte(c);
        }
        i += length;
    }
    return escaped;
}

std::string TraceText(const TracedCommand& command)
{
    std::string where = command.path.empty() ? "-" : command.path;
    if (command.address) {
        where += " " + std::to_string(command.address->channel) + ":" + std::to_string(command.address->target) + ":" +
                 std::to_string(command.address->lun);
    }
    std::string line = Milliseconds(command.start) + " ms  " + where + "  " + Operation(command);
    if (!command.cdb.empty()) line += "  " + Hex(command.cdb);
    if (!command.registers.empty()) line += "  " + Hex(command.registers);
    if (command.kind != TraceKind::ArrayLibrary) {
        line += std::string("  ") + TraceDirectionName(command.direction) + " " + std::to_string(command.dataLength);
    }
    line += "  " + Outcome(command);
    if (!command.sense.empty()) line += "  " + SenseText(command);
    if (command.moved) line += "  moved " + std::to_string(*command.moved);
    return line + "  " + Milliseconds(command.elapsed) + " ms";
}

std::string TraceJson(const TracedCommand& command)
{
    JsonObject json;
    // Raw, because the milliseconds are already a JSON number; Text would put them in quotes.
    json.Raw("start_ms", Milliseconds(command.start));
    json.Text("path", command.path);
    json.Text("kind", TraceKindName(command.kind));
    const bool control = command.kind != TraceKind::ArrayLibrary;
    if (control) json.Number("code", command.code);
    json.Text("operation", Operation(command));
    if (command.request) json.Number("request", *command.request);
    if (command.address) {
        json.Number("channel", command.address->channel);
        json.Number("target", command.address->target);
        json.Number("lun", command.address->lun);
    }
    if (!command.cdb.empty()) json.Text("cdb", Hex(command.cdb));
    if (!command.registers.empty()) json.Text("registers", Hex(command.registers));
    if (control) {
        json.Text("direction", TraceDirectionName(command.direction));
        json.Number("data_length", command.dataLength);
        json.Number("in_size", command.inSize);
        json.Number("out_size", command.outSize);
        json.Number("returned", command.returned);
    }
    if (command.result) json.Number("result", *command.result);
    if (command.status) {
        json.Number("status", *command.status);
        json.Text("status_name", scsi::StatusName(*command.status));
    }
    if (command.completion) json.Number("completion", *command.completion);
    if (!command.sense.empty()) {
        json.Text("sense", Hex(command.sense));
        const SenseData sense = SenseOf(command);
        if (sense.key) {
            json.Number("sense_key", *sense.key);
            json.Text("sense_key_name", scsi::SenseKeyName(*sense.key));
        }
        if (sense.asc) json.Number("asc", *sense.asc);
        if (sense.ascq) json.Number("ascq", *sense.ascq);
        const char* name = sense.asc && sense.ascq ? scsi::AdditionalSenseName(*sense.asc, *sense.ascq) : nullptr;
        if (name != nullptr) json.Text("asc_name", name);
    }
    if (command.moved) json.Number("moved", *command.moved);
    json.Raw("elapsed_ms", Milliseconds(command.elapsed));
    return json.Close();
}

} // namespace veldrane
