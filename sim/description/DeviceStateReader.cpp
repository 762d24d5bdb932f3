/*
 * Reads the parts of a device that last or change over time: readiness, formatting, firmware, mode
 * pages, log pages and self-tests. ReadDeviceState is the way in and expects a device whose
 * INQUIRY data and capacity are already set, since the format and firmware checks look at them. It
 * reads the self-test before the log pages, because a device with a self-test takes its results
 * page from there. Raw page bytes are checked for size, code and length before anything is taken
 * out of them. Mode and log pages end up in ascending order, with no code twice.
 */
#include "sim/description/DeviceStateReader.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "common/Bytes.h"
#include "scsi/Layout.h"
#include "sim/Text.h"
#include "sim/description/DeviceReader.h"

namespace veldrane::sim {

namespace {

constexpr uint8_t kLastPageCode = 0x3E; // 3Fh asks for every page
constexpr size_t kMaxSelfTestResults = scsi::selftest::kEntries;
// 16777216 bytes, the common upper limit for an image, a segment and the place of a revision
// within an image.
constexpr uint32_t kMaxImageBytes = 1u << 24;

constexpr std::pair<const char*, SegmentAddress> kSegmentAddresses[] = {
    {"offset", SegmentAddress::Offset},
    {"bufferId", SegmentAddress::BufferId},
};

// SELF-TEST RESULTS values.
constexpr std::pair<const char*, uint8_t> kSelfTestResultNames[] = {
    {"passed", 0},
    {"abortedByCommand", 1},
    {"aborted", 2},
    {"unknownError", 3},
    {"failedUnknownSegment", 4},
    {"failedFirstSegment", 5},
    {"failedSecondSegment", 6},
    {"failedSegment", 7},
    {"inProgress", 15},
};
constexpr uint8_t kResultPassed = 0;
constexpr uint8_t kFirstFailure = 3; // 3..7 are how a test that ran to its end failed
constexpr uint8_t kLastFailure = 7;
constexpr uint8_t kResultFailedSegment = 7;

// Self-test codes of SEND DIAGNOSTIC that leave a result.
constexpr std::pair<const char*, uint8_t> kSelfTestCodes[] = {
    {"backgroundShort", 1},
    {"backgroundExtended", 2},
    {"foregroundShort", 5},
    {"foregroundExtended", 6},
};

// The sense a failed self-test leaves in its log entry unless one is given:
// HARDWARE ERROR, LOGICAL UNIT FAILED SELF-TEST.
constexpr SenseSpec kFailedSelfTestSense{4, 0x3E, 0x03};

std::string HexByte(uint32_t value)
{
    // Uses the low eight bits only and writes them as SCSI texts do: 62 becomes "3Eh".
    constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string{kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]} + "h";
}

// A page code written as a field name: "0x" and two hex digits.
uint8_t ReadPageCode(const std::string& key, const JsonNode& node)
{
    Bytes value;
    std::string why;
    // The key is the text being parsed; the node is the field's value and serves only to place the
    // error.
    if (key.size() != 4 || key[0] != '0' || (key[1] != 'x' && key[1] != 'X') ||
        !ParseHex(key.substr(2), &value, &why) || value.size() != 1) {
        node.Fail(Quoted(key) + " is not a page code like \"0x0A\"");
    }
    if (value[0] > kLastPageCode) node.Fail("page code " + HexByte(value[0]) + " is above 3Eh");
    return value[0];
}

void ReadReadiness(const JsonNode& node, DeviceSpec& device)
{
    node.ExpectObject({"becomingReadySeconds", "never"});
    // Presence counts, not the value, so even "never": false cannot stand beside a number of
    // seconds.
    if (node.Has("becomingReadySeconds") && node.Has("never")) {
        node.Fail("give at most one of \"becomingReadySeconds\", \"never\"");
    }
    if (auto seconds = node.Optional("becomingReadySeconds")) {
        device.readiness.becomingReadySeconds = seconds->Unsigned(0, 0xFFFFFFFFu);
    }
    if (auto never = node.Optional("never")) device.readiness.never = never->Bool();
}

void ReadFormat(const JsonNode& node, DeviceSpec& device)
{
    node.ExpectObject({"seconds"});
    const uint8_t type = device.PeripheralType();
    // The type is asked of the device and not of the JSON, so this also works for a device
    // described by raw INQUIRY data. The capacity must have been read before.
    if (!device.capacityBlocks || (type != scsi::inquiry::kTypeDisk && type != scsi::inquiry::kTypeOptical)) {
        node.Fail("only a disk with \"capacityBlocks\" answers FORMAT UNIT");
    }
    if (auto seconds = node.Optional("seconds")) device.format.seconds = seconds->Unsigned(0, 0xFFFFFFFFu);
}

// A CRC-32: an integer, or "0x" and eight hex digits.
uint32_t ReadCrc32(const JsonNode& node)
{
    if (node.IsInteger()) return node.Unsigned(0, 0xFFFFFFFFu);
    const std::string text = node.String();
    Bytes value;
    std::string why;
    // All eight digits are required, so a value with leading zeros has to be written out in full.
    if (text.size() != 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') ||
        !ParseHex(text.substr(2), &value, &why) || value.size() != 4) {
        node.Fail(Quoted(text) + " is not a CRC-32 like \"0x1C291CA3\"");
    }
    // The first two digits are the highest byte: "0x1C291CA3" parses to 1C 29 1C A3, and reading
    // that high byte first gives the same number as the integer 472456355.
    return ReadBe(value.data(), 4);
}

// The images a drive accepts, each once; with "imageBytes" all of that length.
void ReadImages(const JsonNode& node, FirmwareSpec& firmware)
{
    for (const JsonNode& item : node.Items()) {
        item.ExpectObject({"bytes", "crc32", "revision"});
        AcceptedImage image;
        const JsonNode bytes = item.Required("bytes");
        image.bytes = bytes.Unsigned(1, kMaxImageBytes);
        image.crc32 = ReadCrc32(item.Required("crc32"));
        image.revision = item.Required("revision").String(scsi::inquiry::kRevisionWidth);
        // Works only because ReadFirmware reads "imageBytes" before it calls this.
        if (firmware.imageBytes && image.bytes != *firmware.imageBytes) {
            bytes.Fail("the drive takes images of " + std::to_string(*firmware.imageBytes) + " bytes (\"imageBytes\")");
        }
        for (const AcceptedImage& other : firmware.images) {
            // Length and CRC-32 together identify an image. The revision is left out of the
            // comparison, since two entries that differ only there would give one image two
            // revisions.
            if (other.bytes == image.bytes && other.crc32 == image.crc32) {
                item.Fail("an image of this length and CRC-32 is already listed");
            }
        }
        firmware.images.push_back(std::move(image));
    }
    // An empty list would describe a drive that accepts no image, so it is refused and not taken
    // as an absent one.
    if (firmware.images.empty()) node.Fail("list at least one image");
}

FirmwareSpec ReadFirmware(const JsonNode& node, const DeviceSpec& device)
{
    node.ExpectObject(
        {"activationSeconds", "nextRevision", "revisionOffset", "images", "imageBytes", "segments", "segmentBytes"});
    FirmwareSpec firmware;
    if (auto seconds = node.Optional("activationSeconds")) firmware.activationSeconds = seconds->Unsigned(0, 86400);
    // The new revision has a single source: a fixed text, a place inside the image, or the entry
    // of the matching image. This test and the next refuse a mixture.
    if (node.Has("nextRevision") && node.Has("revisionOffset")) {
        node.Fail("give at most one of \"nextRevision\", \"revisionOffset\"");
    }
    if (node.Has("images") && (node.Has("nextRevision") || node.Has("revisionOffset"))) {
        node.Fail("the \"images\" carry their revisions: give no \"nextRevision\" or \"revisionOffset\"");
    }
    if (auto revision = node.Optional("nextRevision")) {
        firmware.nextRevision = revision->String(scsi::inquiry::kRevisionWidth);
    }
    if (auto offset = node.Optional("revisionOffset")) {
        // The upper limit leaves room for a whole revision at the end of the largest image.
        firmware.revisionOffset = offset->Unsigned(0, kMaxImageBytes - scsi::inquiry::kRevisionWidth);
    }
    // The revision is a field of the INQUIRY data, and data given as raw hex may end before it.
    // Without any source for a new revision the length does not matter.
    if ((firmware.nextRevision || firmware.revisionOffset || node.Has("images")) &&
        device.inquiry.size() < scsi::inquiry::kRevision + scsi::inquiry::kRevisionWidth) {
        node.Fail("INQUIRY data of " + std::to_string(device.inquiry.size()) + " bytes hold no revision");
    }
    if (auto bytes = node.Optional("imageBytes")) {
        firmware.imageBytes = bytes->Unsigned(1, kMaxImageBytes);
        // The whole revision must lie inside the image: for images of 1000 bytes the last offset
        // accepted is 1000 less the width of a revision. The test needs both values, so it stands
        // after both are read.
        if (firmware.revisionOffset &&
            *firmware.revisionOffset + scsi::inquiry::kRevisionWidth > *firmware.imageBytes) {
            node.Required("revisionOffset").Fail("the revision lies beyond the image");
        }
    }
    if (auto images = node.Optional("images")) ReadImages(*images, firmware);
    if (auto segments = node.Optional("segments")) {
        // Without a fixed length nothing would tell which segment completes the image.
        if (!firmware.imageBytes) segments->Fail("segments need \"imageBytes\": where the image ends");
        firmware.segments = segments->Named(kSegmentAddresses);
    }
    if (auto bytes = node.Optional("segmentBytes")) {
        // "segments" has to be read first, since its value decides whether a segment size makes
        // sense.
        if (firmware.segments != SegmentAddress::BufferId) {
            bytes->Fail("\"segmentBytes\" goes with \"segments\": \"bufferId\"");
        }
        firmware.segmentBytes = bytes->Unsigned(1, kMaxImageBytes);
    }
    return firmware;
}

// The hex text of a mode page, checked against its code: the code byte with
// bits 6-7 clear, the length byte counting the bytes after it.
Bytes ReadModePageBytes(const JsonNode& node, uint8_t code)
{
    Bytes page = node.Hex();
    // Must come before the tests below, which index the two header bytes.
    if (page.size() < scsi::mode::kPageHeader) node.Fail("a mode page has a code byte and a length byte");
    // The length is a single byte, so it cannot count more than 255.
    if (page.size() > scsi::mode::kPageHeader + 255) node.Fail("a mode page holds at most 255 bytes after its header");
    if ((page[scsi::mode::kPageCode] & ~scsi::mode::kPageCodeMask) != 0) {
        node.Fail("bits 6-7 of the code byte stay clear (PS comes from \"savable\"; subpages are not modelled)");
    }
    if (page[scsi::mode::kPageCode] != code) {
        node.Fail("the code byte says " + HexByte(page[scsi::mode::kPageCode]) + ", the page is " + HexByte(code));
    }
    // The length byte leaves out the two header bytes: a page of 12 bytes in all must say 10.
    const size_t length = page.size() - scsi::mode::kPageHeader;
    if (page[scsi::mode::kPageLength] != length) {
        node.Fail("the length byte says " + std::to_string(page[scsi::mode::kPageLength]) + ", " +
                  std::to_string(length) + " bytes follow the header");
    }
    return page;
}

ModePageSpec ReadModePage(const JsonNode& node, uint8_t code)
{
    ModePageSpec page;
    page.code = code;
    // A plain string is shorthand for an object with only "default".
    if (node.IsString()) {
        page.defaults = ReadModePageBytes(node, code);
    } else {
        node.ExpectObject({"default", "saved", "changeable", "savable"});
        page.defaults = ReadModePageBytes(node.Required("default"), code);
        if (auto saved = node.Optional("saved")) {
            page.saved = ReadModePageBytes(*saved, code);
            // Equal lengths allow the saved values, the defaults and the mask to be matched byte
            // by byte.
            if (page.saved.size() != page.defaults.size()) {
                saved->Fail("the saved page differs in length from the default");
            }
        }
        if (auto changeable = node.Optional("changeable")) {
            // Read as plain hex, without the header checks of a page, because the header bytes of
            // the mask are overwritten below whatever they hold.
            page.changeable = changeable->Hex();
            if (page.changeable.size() != page.defaults.size()) {
                changeable->Fail("the mask differs in length from the page");
            }
        }
        if (auto savable = node.Optional("savable")) page.savable = savable->Bool();
        // "savable" has to be read before this, so that the test sees the value given and not the
        // default.
        if (!page.savable && node.Has("saved")) {
            node.Required("saved").Fail("a page that cannot be saved has no saved values");
        }
    }
    // Empty can only mean absent: a page that was read has at least its header. The saved values
    // then start out equal to the defaults.
    if (page.saved.empty()) page.saved = page.defaults;
    if (page.changeable.empty()) {
        // Without a mask every bit after the header may be changed.
        page.changeable.assign(page.defaults.size(), 0xFF);
    }
    // The header is never changed by a MODE SELECT.
    page.changeable[scsi::mode::kPageCode] = 0;
    page.changeable[scsi::mode::kPageLength] = 0;
    return page;
}

// A log page's header checked against its code.
void CheckLogHeader(const JsonNode& node, const Bytes& page, uint8_t code)
{
    namespace field = scsi::logpage;
    // Everything below indexes the header, so this test must stay first.
    if (page.size() < field::kPageHeader) node.Fail("a log page has a 4-byte header");
    // Only the bits of the page code are compared. ReadLogPage keeps the other bits of that byte
    // as the page's flags.
    if ((page[field::kPageCode] & field::kPageCodeMask) != code) {
        node.Fail("the code byte says " + HexByte(page[field::kPageCode] & field::kPageCodeMask) + ", the page is " +
                  HexByte(code));
    }
    if ((page[field::kPageCode] & field::kSubpageFormat) != 0 || page[field::kSubpageCode] != 0) {
        node.Fail("subpages are not modelled");
    }
    const size_t length = page.size() - field::kPageHeader;
    // The length is two bytes, high byte first, and leaves out the header: a page of 20 bytes in
    // all must say 00 10.
    if (ReadBe(&page[field::kPageLength], 2) != length) {
        node.Fail("the page length says " + std::to_string(ReadBe(&page[field::kPageLength], 2)) + ", " +
                  std::to_string(length) + " bytes follow the header");
    }
}

LogPageSpec ReadLogPage(const JsonNode& node, uint8_t code)
{
    namespace field = scsi::logpage;
    const Bytes bytes = node.Hex();
    CheckLogHeader(node, bytes, code);
    LogPageSpec page;
    page.code = code;
    page.flags = static_cast<uint8_t>(bytes[field::kPageCode] & ~field::kPageCodeMask);
    size_t at = field::kPageHeader;
    // Walks the parameters one after another. A page with nothing after its header is valid and
    // has none.
    while (at < bytes.size()) {
        // Written as a subtraction from the size, which cannot go below zero because the loop
        // condition keeps at below it.
        if (bytes.size() - at < field::kParameterHeader) {
            node.Fail("the parameter at byte " + std::to_string(at) + " is cut short");
        }
        const uint8_t* header = &bytes[at];
        LogParameterSpec parameter;
        parameter.code = static_cast<uint16_t>(ReadBe(header + field::kParameterCode, 2));
        parameter.control = header[field::kParameterControl];
        const size_t length = header[field::kParameterLength];
        // The header is known to fit at this point, so the subtraction stays at zero or above. The
        // value must end within the page.
        if (bytes.size() - at - field::kParameterHeader < length) {
            node.Fail("the parameter at byte " + std::to_string(at) + " is cut short");
        }
        // Comparing with the last parameter is enough to keep the list strictly ascending, and it
        // refuses a repeated code as well.
        if (!page.parameters.empty() && page.parameters.back().code >= parameter.code) {
            node.Fail("the parameter at byte " + std::to_string(at) + " does not follow in ascending code order");
        }
        const auto value = bytes.begin() + static_cast<std::ptrdiff_t>(at + field::kParameterHeader);
        parameter.value.assign(value, value + static_cast<std::ptrdiff_t>(length));
        page.parameters.push_back(std::move(parameter));
        // Moves on by at least the header, so a parameter with an empty value cannot stall the
        // loop.
        at += field::kParameterHeader + length;
    }
    return page;
}

// The page code of every field of an object of pages, each once.
std::vector<std::pair<uint8_t, JsonNode>> PagesByCode(const JsonNode& node)
{
    std::vector<std::pair<uint8_t, JsonNode>> pages;
    std::set<uint8_t> seen;
    for (const auto& [key, value] : node.Fields()) {
        const uint8_t code = ReadPageCode(key, value);
        // Codes are compared, not field names: "0x0a" and "0x0A" are different names for the same
        // page. The result keeps the order of the JSON, and the callers sort what they store.
        if (!seen.insert(code).second) value.Fail("page " + HexByte(code) + " is given twice");
        pages.emplace_back(code, value);
    }
    return pages;
}

void ReadLogPages(const JsonNode& node, DeviceSpec& device)
{
    for (const auto& [code, value] : PagesByCode(node)) {
        // The list of supported pages is not made of parameters, so it is kept apart: the bytes
        // after the header are stored as they stand.
        if (code == scsi::logpage::kSupportedPages) {
            const Bytes bytes = value.Hex();
            CheckLogHeader(value, bytes, code);
            device.supportedLogPages = Bytes(bytes.begin() + scsi::logpage::kPageHeader, bytes.end());
            continue;
        }
        // Depends on ReadDeviceState having read "selfTest" already. Without a self-test the page
        // is accepted and read like the others.
        if (code == scsi::logpage::kSelfTestResultsPage && device.selfTest) {
            value.Fail("the self-test keeps page 10h; give earlier results in \"selfTest\" \"log\"");
        }
        device.logPages.push_back(ReadLogPage(value, code));
    }
    std::stable_sort(device.logPages.begin(), device.logPages.end(),
                     [](const LogPageSpec& a, const LogPageSpec& b) { return a.code < b.code; });
}

uint8_t ReadResult(const JsonNode& node)
{
    // The result is a four-bit field in the log, so numbers without a name above are accepted up
    // to 15.
    if (node.IsInteger()) return static_cast<uint8_t>(node.Unsigned(0, 15));
    return node.Named(kSelfTestResultNames, "a number 0..15");
}

// The failure fields that a result and an entry share.
template <typename Described>
void ReadFailure(const JsonNode& node, Described& described)
{
    // The caller must have set the result before, since each test below depends on it.
    const bool failed = described.result >= kFirstFailure && described.result <= kLastFailure;
    if (auto segment = node.Optional("segment")) {
        // Only result 7 names a segment; results 5 and 6 already say which one failed.
        if (described.result != kResultFailedSegment) segment->Fail("a segment number goes with \"failedSegment\"");
        described.segment = static_cast<uint8_t>(segment->Unsigned(1, 255));
    }
    if (auto address = node.Optional("failureLba")) {
        if (!failed) address->Fail("only a failed test has a failure address");
        described.failureAddress = address->Unsigned(0, 0xFFFFFFFFu);
    }
    // Any failed result starts with the default sense. One that is given replaces it whole:
    // {"key": 3} does not keep the 3Eh and 03h of the default.
    if (failed) described.sense = kFailedSelfTestSense;
    if (auto sense = node.Optional("sense")) {
        if (!failed) sense->Fail("only a failed test leaves sense data");
        described.sense = ReadSense(*sense);
    }
}

SelfTestResultSpec ReadSelfTestEntry(const JsonNode& node)
{
    node.ExpectObject({"code", "result", "powerOnHours", "segment", "failureLba", "sense"});
    SelfTestResultSpec entry;
    // Accepts only the four names of the table, with no number as an alternative.
    entry.code = node.Required("code").Named(kSelfTestCodes);
    if (auto result = node.Optional("result")) entry.result = ReadResult(*result);
    // Required and limited to 16 bits, the width of the timestamp in a log entry.
    entry.powerOnHours = static_cast<uint16_t>(node.Required("powerOnHours").Unsigned(0, 0xFFFF));
    ReadFailure(node, entry);
    return entry;
}

SelfTestSpec ReadSelfTest(const JsonNode& node)
{
    node.ExpectObject(
        {"shortSeconds", "extendedSeconds", "result", "segment", "failureLba", "sense", "powerOnHours", "log"});
    SelfTestSpec selfTest;
    if (auto seconds = node.Optional("shortSeconds")) selfTest.shortSeconds = seconds->Unsigned(0, 0xFFFFFFFFu);
    if (auto seconds = node.Optional("extendedSeconds")) selfTest.extendedSeconds = seconds->Unsigned(0, 0xFFFFFFFFu);
    if (auto result = node.Optional("result")) {
        selfTest.result = ReadResult(*result);
        // This is how a test started on the simulated device will end, so 1, 2 and everything from
        // 8 up, such as "inProgress", are refused. Entries of the log may have them, because
        // ReadSelfTestEntry makes no such check.
        if (selfTest.result != kResultPassed && (selfTest.result < kFirstFailure || selfTest.result > kLastFailure)) {
            result->Fail("a test that runs to its end has passed or failed (\"passed\", \"unknownError\" .. "
                         "\"failedSegment\")");
        }
    }
    // Has to follow the result, which decides which failure fields are allowed.
    ReadFailure(node, selfTest);
    if (auto hours = node.Optional("powerOnHours")) selfTest.powerOnHours = hours->Unsigned(0, 0xFFFF);
    if (auto log = node.Optional("log")) {
        for (const JsonNode& item : log->Items()) selfTest.log.push_back(ReadSelfTestEntry(item));
        // The limit is the number of entries the results page has room for.
        if (selfTest.log.size() > kMaxSelfTestResults) log->Fail("the log holds at most 20 results");
    }
    return selfTest;
}

} // namespace

void ReadDeviceState(const JsonNode& node, DeviceSpec& device)
{
    if (auto readiness = node.Optional("readiness")) ReadReadiness(*readiness, device);
    if (auto format = node.Optional("format")) ReadFormat(*format, device);
    // Handed the device as well, to test that its INQUIRY data have room for a revision.
    if (auto firmware = node.Optional("firmware")) device.firmware = ReadFirmware(*firmware, device);
    if (auto pages = node.Optional("modePages")) {
        for (const auto& [code, value] : PagesByCode(*pages)) device.modePages.push_back(ReadModePage(value, code));
        // PagesByCode keeps the order of the JSON, so the pages are put in order of their codes
        // here.
        std::stable_sort(device.modePages.begin(), device.modePages.end(),
                         [](const ModePageSpec& a, const ModePageSpec& b) { return a.code < b.code; });
    }
    // Must stay ahead of the log pages: ReadLogPages refuses an explicit results page when a
    // self-test is present, and would miss the conflict if it ran first.
    if (auto selfTest = node.Optional("selfTest")) device.selfTest = ReadSelfTest(*selfTest);
    if (auto pages = node.Optional("logPages")) ReadLogPages(*pages, device);
}

} // namespace veldrane::sim
