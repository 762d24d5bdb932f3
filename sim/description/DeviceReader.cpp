/*
 * Builds a DeviceSpec from one JSON object, either a device the host sees on a bus or a disk
 * behind an array controller. Both entry points first fix which fields are allowed, then share the
 * reading of the INQUIRY data and of the behaviour; only the bus device also gets a LUN, a host
 * path and IDE settings. The INQUIRY data must be filled in first, because the peripheral type
 * reaches the device only through them and later checks ask for it. The operation code and sense
 * readers are also used for other parts of a description that share their notation.
 */
#include "sim/description/DeviceReader.h"

#include <iterator>
#include <utility>
#include <vector>

#include "scsi/Layout.h"
#include "sim/Text.h"
#include "sim/description/DeviceStateReader.h"
#include "sim/devices/Inquiry.h"

namespace veldrane::sim {

namespace {

// The numbers are SCSI peripheral device types. A type without a name here can still be given as a
// number.
constexpr std::pair<const char*, uint8_t> kDeviceTypes[] = {
    {"disk", 0},  {"tape", 1},    {"printer", 2}, {"processor", 3}, {"worm", 4},
    {"cdrom", 5}, {"scanner", 6}, {"optical", 7}, {"changer", 8},
};

// The fields of a disk behind an array controller: a device without what only
// the host sees of it (LUN, host path, inquiry cache, IDE channel).
constexpr std::string_view kMemberFields[] = {"type",     "removable", "version",       "vendor",     "product",
                                              "revision", "serial",    "inquiryLength", "inquiryHex", "capacityBlocks",
                                              "notReady", "faults",    "vanishAfter",   "readiness",  "format",
                                              "firmware", "modePages", "logPages",      "selfTest"};

// Drivers of the host's IDE channels.
constexpr const char* kIdeDrivers[] = {"atapi", "atdisk", "piixide"};

uint8_t ReadDeviceType(const JsonNode& node)
{
    // The peripheral type is a five-bit field in the first INQUIRY byte, hence 31 as the limit.
    if (node.IsInteger()) return static_cast<uint8_t>(node.Unsigned(0, 31));
    return node.Named(kDeviceTypes, "a number 0..31");
}

FaultSpec ReadFault(const JsonNode& node)
{
    node.ExpectObject(
        {"opcode", "after", "times", "status", "sense", "busy", "hostError", "vanish", "dataHex", "shortTransfer"});
    FaultSpec fault;
    if (auto opcode = node.Optional("opcode")) fault.opcode = ReadOpcode(*opcode);
    if (auto after = node.Optional("after")) fault.after = after->Unsigned(0, 0xFFFFFFFFu);
    if (auto times = node.Optional("times")) fault.times = times->Unsigned(1, 0xFFFFFFFFu);
    // "status" and "sense" count as one kind, since sense data accompany a status. {"status": 2,
    // "sense": {...}} counts 1 and passes; {"busy": true, "status": 8} counts 2 and fails.
    size_t kinds = (node.Has("busy") ? 1 : 0) + (node.Has("hostError") ? 1 : 0) + (node.Has("vanish") ? 1 : 0) +
                   (node.Has("dataHex") ? 1 : 0) + (node.Has("shortTransfer") ? 1 : 0) +
                   (node.Has("status") || node.Has("sense") ? 1 : 0);
    if (kinds != 1) {
        node.Fail("give one of \"status\"/\"sense\", \"busy\", \"hostError\", \"vanish\", \"dataHex\", "
                  "\"shortTransfer\"");
    }
    if (auto vanish = node.Optional("vanish")) {
        // The count above looks at presence only, so "vanish": false would pass it and leave a
        // fault that does nothing.
        if (!vanish->Bool()) vanish->Fail("\"vanish\" is true when given");
        fault.vanish = true;
    }
    if (auto busy = node.Optional("busy")) {
        if (!busy->Bool()) busy->Fail("\"busy\" is true when given");
        // 8 is the SCSI status BUSY, so "busy" is a short way to write "status": 8.
        fault.status = 8;
    }
    if (auto data = node.Optional("dataHex")) {
        fault.data = data->Hex();
        fault.status = 0; // GOOD
    }
    if (auto bytes = node.Optional("shortTransfer")) {
        fault.shortTransfer = bytes->Unsigned(0, 0xFFFFFFFFu);
        fault.status = 0; // GOOD
    }
    if (auto error = node.Optional("hostError")) fault.hostError = error->Unsigned(1, 0xFFFFFFFFu);
    // Zero is left out because it means GOOD; a fault that ends well is written with "dataHex" or
    // "shortTransfer".
    if (auto status = node.Optional("status")) fault.status = static_cast<uint8_t>(status->Unsigned(1, 255));
    if (auto sense = node.Optional("sense")) {
        // Depends on "status" having been read just before.
        if (fault.status != 2) sense->Fail("sense data goes with status 2 (CHECK CONDITION)");
        fault.sense = ReadSense(*sense);
    }
    return fault;
}

// "smart": true, or an object {"failurePredicted": bool} with optional exact
// register values.
SmartSpec ReadSmart(const JsonNode& node)
{
    SmartSpec smart;
    if (!node.IsObject()) {
        // Leaving the field out is the one way to say there is no SMART, so false is an error and
        // not a second spelling.
        if (!node.Bool()) node.Fail("leave \"smart\" out for a drive without SMART");
        return smart;
    }
    node.ExpectObject({"failurePredicted", "cylinderLow", "cylinderHigh"});
    if (auto predicted = node.Optional("failurePredicted"); predicted && predicted->Bool()) {
        // ATA drives answer SMART RETURN STATUS in the cylinder registers, and F4h low with 2Ch
        // high reports a threshold exceeded.
        smart.cylinderLow = 0xF4;
        smart.cylinderHigh = 0x2C;
    }
    // Exact register values are read last and win one by one: a predicted failure with
    // "cylinderLow": 79 gives 4Fh low and keeps 2Ch high.
    if (auto low = node.Optional("cylinderLow")) smart.cylinderLow = static_cast<uint8_t>(low->Unsigned(0, 255));
    if (auto high = node.Optional("cylinderHigh")) smart.cylinderHigh = static_cast<uint8_t>(high->Unsigned(0, 255));
    return smart;
}

void ReadInquiry(const JsonNode& node, DeviceSpec& device)
{
    if (auto hex = node.Optional("inquiryHex")) {
        for (const char* field :
             {"type", "removable", "version", "vendor", "product", "revision", "serial", "inquiryLength"}) {
            // Fetching the field again places the error on the one that conflicts.
            if (node.Has(field)) node.Required(field).Fail("\"inquiryHex\" already gives the whole INQUIRY data");
        }
        device.inquiry = hex->Hex();
        // There is an upper limit but no lower one, which is why ReadFirmware tests that the data
        // reach as far as the revision.
        if (device.inquiry.size() > 4096) hex->Fail("INQUIRY data longer than 4096 bytes");
        return;
    }
    InquiryIdentity identity;
    // The type is mandatory on this path only; raw data carry their own.
    identity.peripheralType = ReadDeviceType(node.Required("type"));
    if (auto field = node.Optional("removable")) identity.removable = field->Bool();
    if (auto field = node.Optional("version")) identity.version = static_cast<uint8_t>(field->Unsigned(0, 255));
    // Vendor, product and revision have fixed widths of 8, 16 and 4 characters in standard INQUIRY
    // data.
    if (auto field = node.Optional("vendor")) identity.vendor = field->String(8);
    if (auto field = node.Optional("product")) identity.product = field->String(16);
    if (auto field = node.Optional("revision")) identity.revision = field->String(4);
    if (auto field = node.Optional("serial")) identity.serial = field->String(scsi::inquiry::kSerialWidth);
    if (auto field = node.Optional("inquiryLength")) {
        identity.length = field->Unsigned(36, 240);
        // The serial number has to be read before this test. It must end within the length, so
        // each extra character raises the smallest length accepted by one.
        if (identity.length < scsi::inquiry::kSerial + identity.serial.size()) {
            field->Fail("the serial number does not fit in " + std::to_string(identity.length) + " bytes");
        }
    }
    device.inquiry = BuildInquiry(identity);
}

// What a device does with commands: its capacity, medium, faults, and what it
// keeps over time.
void ReadBehaviour(const JsonNode& node, DeviceSpec& device)
{
    if (auto blocks = node.Optional("capacityBlocks")) device.capacityBlocks = blocks->Unsigned(1, 0xFFFFFFFFu);
    if (auto notReady = node.Optional("notReady")) device.notReady = notReady->Bool();
    if (auto faults = node.Optional("faults")) {
        for (const JsonNode& item : faults->Items()) device.faults.push_back(ReadFault(item));
    }
    if (auto vanish = node.Optional("vanishAfter")) device.vanishAfter = vanish->Unsigned(0, 0xFFFFFFFFu);
    // Goes last because ReadDeviceState looks at the capacity set above as well as at the INQUIRY
    // data.
    ReadDeviceState(node, device);
}

void ReadHostPath(const JsonNode& node, DeviceSpec& device)
{
    if (auto hostPath = node.Optional("hostPath")) device.hostPath = hostPath->Bool();
    // Decides which form of host path is allowed: a volume letter for a CD-ROM, a number for other
    // devices.
    bool cdrom = device.PeripheralType() == scsi::inquiry::kTypeCdrom;
    if (auto volume = node.Optional("volume")) {
        std::string letter = volume->String();
        if (!cdrom) volume->Fail("only a CD-ROM carries a volume letter");
        // The size is tested first, so that the first character is not taken from an empty string.
        if (letter.size() != 1 || UpperAscii(letter)[0] < 'A' || UpperAscii(letter)[0] > 'Z') {
            volume->Fail(Quoted(letter) + " is not a drive letter A..Z");
        }
        // Stored in upper case: "d" and "D" give the same volume.
        device.volume = UpperAscii(letter)[0];
    }
    if (auto number = node.Optional("number")) {
        if (cdrom) number->Fail("a CD-ROM's host path is its volume letter, not a number");
        device.number = number->Unsigned(0, 999);
    }
    // Checked after all three fields are read, so their order in the JSON does not matter.
    if (!device.hostPath && (device.volume || device.number)) {
        node.Required("hostPath").Fail("a device without a host path takes no \"number\" or \"volume\"");
    }
}

} // namespace

uint8_t ReadOpcode(const JsonNode& node)
{
    if (node.IsInteger()) return static_cast<uint8_t>(node.Unsigned(0, 255));
    std::string text = node.String();
    Bytes value;
    std::string why;
    // Exactly two digits are accepted: "0x25" passes "25" to ParseHex and gives 37, while "0x5"
    // and "25" are refused. The size test on the result keeps value[0] valid, and the parser's own
    // reason is dropped for a message that shows the expected form.
    if (text.size() != 4 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') ||
        !ParseHex(text.substr(2), &value, &why) || value.size() != 1) {
        node.Fail(Quoted(text) + " is not an operation code like \"0x25\"");
    }
    return value[0];
}

SenseSpec ReadSense(const JsonNode& node)
{
    node.ExpectObject({"key", "asc", "ascq"});
    SenseSpec sense;
    // The sense key is a four-bit field and the only one required; the other two keep their
    // defaults when absent.
    sense.key = static_cast<uint8_t>(node.Required("key").Unsigned(0, 15));
    if (auto asc = node.Optional("asc")) sense.asc = static_cast<uint8_t>(asc->Unsigned(0, 255));
    if (auto ascq = node.Optional("ascq")) sense.ascq = static_cast<uint8_t>(ascq->Unsigned(0, 255));
    return sense;
}

bool IsIdeDriver(const std::string& driver)
{
    for (const char* name : kIdeDrivers) {
        // The whole name is compared without regard to case, so "ATAPI" matches and a longer name
        // that merely begins so does not.
        if (EqualsIgnoreCase(driver, name)) return true;
    }
    return false;
}

DeviceSpec ReadDevice(const JsonNode& node, bool idePort)
{
    node.ExpectObject(
        {"target",      "lun",       "type",          "removable",  "version",   "vendor",   "product",
         "revision",    "serial",    "inquiryLength", "inquiryHex", "cached",    "claimed",  "capacityBlocks",
         "number",      "volume",    "hostPath",      "notReady",   "ata",       "smart",    "faults",
         "vanishAfter", "readiness", "format",        "firmware",   "modePages", "logPages", "selfTest"});
    DeviceSpec device;
    device.place = node.Place();
    device.target = node.Required("target").Unsigned(0, 255);
    if (auto lun = node.Optional("lun")) device.lun = lun->Unsigned(0, 255);
    if (auto cached = node.Optional("cached")) device.cached = cached->Bool();
    if (auto claimed = node.Optional("claimed")) device.claimed = claimed->Bool();
    ReadInquiry(node, device);
    ReadHostPath(node, device);

    device.ata = idePort;
    // An IDE port decides for its devices, so "ata": false has no effect there. On other ports the
    // field can turn a single device into an IDE one.
    if (auto ata = node.Optional("ata")) device.ata = ata->Bool() || idePort;
    if (auto smart = node.Optional("smart")) {
        // Must follow the lines above, which settle whether this is an IDE device.
        if (!device.ata) smart->Fail("SMART is answered by IDE devices only (\"ata\": true, or an IDE port)");
        device.smart = ReadSmart(*smart);
    }
    ReadBehaviour(node, device);
    return device;
}

DeviceSpec ReadMemberDevice(const JsonNode& node, std::initializer_list<std::string_view> addressFields)
{
    // The caller's address fields are only permitted here, not read, so that ExpectObject accepts
    // an object the caller has taken them from.
    std::vector<std::string_view> allowed(addressFields);
    allowed.insert(allowed.end(), std::begin(kMemberFields), std::end(kMemberFields));
    node.ExpectObject(allowed);
    DeviceSpec device;
    device.place = node.Place();
    // The host reaches such a disk only through its controller. ReadHostPath is not called for it,
    // so the flag has to be cleared by hand.
    device.hostPath = false;
    ReadInquiry(node, device);
    ReadBehaviour(node, device);
    return device;
}

} // namespace veldrane::sim
