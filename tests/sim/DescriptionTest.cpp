// Host descriptions: what is refused, with which message, and that every
// bundled example loads.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sim/Machine.h"

namespace veldrane::sim {
namespace {

// Feeds faulty host descriptions to Machine::FromJson and checks that no machine comes back and
// that the error text matches to the letter. Two tables drive this: one holds whole descriptions,
// the other only a device object, which its test wraps in a port and a bus before loading. Both
// expect a message made of the source name, the place of the fault and the reason. The last two
// tests go through Machine::FromFile instead, once with a path that cannot be read and once with
// the bundled examples, which have to load.
struct Refusal {
    // The whole description, from the outermost bracket on. A row should hold one fault, or rely
    // on purpose on which of two is reported first, since a load yields a single message.
    const char* json;
    // The place takes one of three forms: line:column where the text breaks the JSON grammar, "top
    // level" for the root value, and otherwise a path of field names and array indexes counted
    // from 0, as in /ports/1/number. A missing field is reported at the object that lacks it, an
    // unknown one at the field itself.
    const char* message; // after "<source>: "
};

// The body stays empty because the base class supplies GetParam(), which hands the test body one
// row of the table.
class DescriptionRefusal : public ::testing::TestWithParam<Refusal> {};

// Runs once for each row, with a machine and an error string of its own, so one failing row does
// not keep the others from running.
TEST_P(DescriptionRefusal, NamesFileAndPlace)
{
    std::string error;
    // "lab.json" is the source name that has to come back at the front of the message. The check
    // does not stop the test, so the text below is compared even if a machine was made.
    EXPECT_EQ(Machine::FromJson(GetParam().json, "lab.json", &error), nullptr);
    // The comparison covers the full text, so rewording a message, or adding a name to a list such
    // as the device types or controller families, means changing the rows that quote it.
    EXPECT_EQ(error, std::string("lab.json: ") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionRefusal,
    ::testing::Values(
        Refusal{"{\n  \"ports\": [\n    { \"driver\": \"aic78xx\" ,, }\n  ]\n}",
                "3:28: malformed JSON: syntax error while parsing object key - unexpected ','; expected string "
                "literal"},
        Refusal{"", "1:1: malformed JSON: syntax error while parsing value - unexpected end of input; expected "
                    "'[', '{', or a literal"},
        Refusal{"[]", "top level: expected an object, found array"},
        Refusal{R"({"ports": [{"number": 1}, {"number": 5556e555555527}]})",
                "/ports/1/number: malformed JSON: number overflow parsing '5556e555555527'"},
        Refusal{"[0, 1e999]", "/1: malformed JSON: number overflow parsing '1e999'"},
        Refusal{R"({"ports": [{"drivr": "aic78xx"}]})", "/ports/0/drivr: unknown field \"drivr\""},
        Refusal{R"({"ports": [{"driver": "a"}, {"driver": "b", "driver": "c"}]})",
                "/ports/1/driver: field \"driver\" is given twice"},
        Refusal{R"({"ports": [{"buses": [{"devices": [{"target": 1, "type": "dsik"}]}]}]})",
                "/ports/0/buses/0/devices/0/type: unknown value \"dsik\" (disk, tape, printer, processor, worm, "
                "cdrom, scanner, optical, changer or a number 0..31)"},
        Refusal{R"({"ports": [{"buses": [{"devices": [{"target": 1, "type": 32}]}]}]})",
                "/ports/0/buses/0/devices/0/type: value 32 is out of range 0..31"},
        Refusal{R"({"ports": [{"buses": [{}, {"devices": [{"target": 1, "type": 0, "inquiryLength": 35}]}]}]})",
                "/ports/0/buses/1/devices/0/inquiryLength: value 35 is out of range 36..240"},
        Refusal{R"({"ports": [{"buses": [{"devices": [{"target": 1, "type": 0, "inquiryLength": 241}]}]}]})",
                "/ports/0/buses/0/devices/0/inquiryLength: value 241 is out of range 36..240"},
        Refusal{R"({"ports": [{"buses": [{"devices": [{"target": 1, "type": 0, "serial": "ABCDEFGH",
                    "inquiryLength": 40}]}]}]})",
                "/ports/0/buses/0/devices/0/inquiryLength: the serial number does not fit in 40 bytes"},
        Refusal{R"({"ports": [{"buses": [{"devices": [{"target": 1, "type": 0, "vendor": "NINECHARS"}]}]}]})",
                "/ports/0/buses/0/devices/0/vendor: \"NINECHARS\" is longer than 8 characters"},
        Refusal{R"({"ports": [{"buses": [{"devices": [{"target": 1, "type": 0, "inquiryHex": "00 1"}]}]}]})",
                "/ports/0/buses/0/devices/0/type: \"inquiryHex\" already gives the whole INQUIRY data"},
        Refusal{R"({"ports": [{"buses": [{"devices": [{"target": 1, "inquiryHex": "00 1"}]}]}]})",
                "/ports/0/buses/0/devices/0/inquiryHex: hex text needs pairs of hex digits (offending text at "
                "character 3)"},
        Refusal{R"({"ports": [{"buses": [{"devices": [{"target": 1, "type": 0}, {"target": 1, "type": 5}]}]}]})",
                "/ports/0/buses/0/devices/1: target 1 LUN 0 is already on this bus"},
        Refusal{R"({"ports": [{"buses": [{"devices": [{"type": 0}]}]}]})",
                "/ports/0/buses/0/devices/0: missing field \"target\""},
        Refusal{R"({"ports": [{"number": 1}, {"number": 1}]})", "/ports/1: port number 1 is already taken"},
        Refusal{R"({"ports": [{"number": -1}]})", "/ports/0/number: value -1 is out of range 0..255"},
        Refusal{R"({"ports": [{"number": 1.5}]})", "/ports/0/number: expected an integer, found number"},
        Refusal{R"({"ports": [{"driver": 7}]})", "/ports/0/driver: expected a string, found number"},
        Refusal{R"({"ports": [{"initiatorId": 7}]})",
                "/ports/0/initiatorId: initiator ids are listed under bus 0, and the port has no bus"},
        Refusal{R"({"ports": {"driver": "x"}})", "/ports: expected an array, found object"},
        Refusal{R"({"windowsDirectory": "WINNT"})",
                "/windowsDirectory: \"WINNT\" is not an absolute path like C:\\WINNT"},
        Refusal{R"({"memory": {"pageSize": 3000}})", "/memory/pageSize: the page size must be a power of two"},
        Refusal{R"({"clock": {"tickMilliseconds": 4294967296}})",
                "/clock/tickMilliseconds: value 4294967296 is out of range 0..4294967295"},
        Refusal{R"({"environment": {"Path": "a", "PATH": "b"}})",
                "/environment/PATH: variable \"PATH\" is given twice"},
        Refusal{R"({"services": {"aic78xx": {"imagePath": {"string": "a", "dword": 1}}}})",
                "/services/aic78xx/imagePath: give exactly one of \"string\", \"expandString\", \"dword\", \"hex\""},
        Refusal{R"({"files": [{"path": "C:\\a.txt", "text": "x", "hex": "00"}]})",
                "/files/0: give at most one of \"hex\", \"text\", \"fileVersion\""},
        Refusal{R"({"files": [{"path": "C:\\a.txt"}, {"path": "c:/A.TXT"}]})",
                "/files/1/path: file \"C:\\A.TXT\" is given twice"},
        Refusal{R"({"files": [{"path": "C:\\a?.txt"}]})", "/files/0/path: \"C:\\a?.txt\" is not a file path"},
        Refusal{R"({"volumes": [{"letter": "E", "type": "fixed", "noMedium": true}]})",
                "/volumes/0/noMedium: only a removable or CD-ROM volume can be without a medium"},
        Refusal{R"({"volumes": [{"letter": "E", "type": "fixed", "readOnly": true, "full": false}]})",
                "/volumes/0: give at most one of \"readOnly\", \"full\", \"noMedium\""},
        Refusal{R"({"volumes": [{"letter": "E", "type": "removable", "noMedium": true}],
                    "files": [{"path": "C:\\a.txt"}, {"path": "e:\\a.txt"}]})",
                "/files/1/path: volume E: has no medium to hold it"},
        Refusal{R"({"registry": [{"key": "SOFTWARE\\Nothing", "delete": true}]})",
                "/registry/0: no key \"SOFTWARE\\Nothing\" to delete"},
        Refusal{R"({"registry": [{"key": "SOFTWARE", "deleteValues": ["Driver"]}]})",
                "/registry/0: no value \"Driver\" to delete in \"SOFTWARE\""},
        Refusal{R"({"ports": [{"controller": {"family": "raid"}}]})",
                "/ports/0/controller/family: unknown value \"raid\" (scsi, ide, fiber, ami, mylex, idac)"},
        Refusal{R"({"ports": [{"controller": {"driver": "ami"}}]})", "/ports/0/controller: missing field \"family\""},
        Refusal{R"({"ports": [{"controller": "ami"}]})", "/ports/0/controller: expected an object, found string"},
        Refusal{R"({"ports": [{"controller": {"family": "mylex", "logicalDrives": []}}]})",
                "/ports/0/controller/logicalDrives: unknown field \"logicalDrives\""},
        Refusal{R"({"registry": [{"key": "\\HARDWARE", "values": {}}]})",
                "/registry/0/key: \"\\HARDWARE\" is not a key path below HKEY_LOCAL_MACHINE"}));

// Refusals of what a device keeps over time, for the device at
// /ports/0/buses/0/devices/0.
struct DeviceRefusal {
    // A complete device object with its own braces. It needs a valid "target" and a type or
    // INQUIRY data, or the load would stop at those instead of the fault the row is about.
    const char* device;
    // Begins with a slash and the field's name, because the test puts the device's own path
    // directly in front of it.
    const char* message; // after the device's place
};

// A fixture is tied to one parameter type, so rows of DeviceRefusal need this second class beside
// DescriptionRefusal.
class DeviceStateRefusal : public ::testing::TestWithParam<DeviceRefusal> {};

// Works like NamesFileAndPlace, but the fixed wrapping lets a row show only the device and the end
// of the path.
TEST_P(DeviceStateRefusal, NamesThePlaceInTheDevice)
{
    // The closing text ends, from the inside out, the devices array, the bus, the buses array, the
    // port, the ports array and the root object. With one device on one bus of one port, each
    // index in the expected path is 0.
    const std::string json = std::string(R"({"ports": [{"buses": [{"devices": [)") + GetParam().device + "]}]}]}";
    std::string error;
    EXPECT_EQ(Machine::FromJson(json, "lab.json", &error), nullptr);
    // The prefix has to agree with the wrapping above: a second port or bus placed in front of the
    // device would change the indexes here too.
    EXPECT_EQ(error, std::string("lab.json: /ports/0/buses/0/devices/0") + GetParam().message);
}

// Log parameters have a four-byte header whose last byte is the length of the data. In "2F 00 00
// 05 00 00 03 04 5D" the page length 5 is right, but the parameter at byte 4 announces 4 data
// bytes and has 1, so it is cut short. With 09 as page length the same bytes fail earlier, on the
// length. A revision takes 4 characters, so offset 6 in an image of 8 bytes would end at 10. The
// image pair counts as a duplicate because 3421780262 is 0xCBF43926 in decimal.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceStateRefusal,
    ::testing::Values(
        DeviceRefusal{R"({"target": 0, "type": "disk", "modePages": {"0A": "0A 00"}})",
                      "/modePages/0A: \"0A\" is not a page code like \"0x0A\""},
        DeviceRefusal{R"({"target": 0, "type": "disk", "modePages": {"0x3F": "3F 00"}})",
                      "/modePages/0x3F: page code 3Fh is above 3Eh"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "modePages": {"0x01": "02 00"}})",
                      "/modePages/0x01: the code byte says 02h, the page is 01h"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "modePages": {"0x01": "01 03 00"}})",
                      "/modePages/0x01: the length byte says 3, 1 bytes follow the header"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "modePages": {"0x01": "81 00"}})",
                      "/modePages/0x01: bits 6-7 of the code byte stay clear (PS comes from \"savable\"; subpages are "
                      "not modelled)"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "modePages": {"0x01": {"default": "01 01 00",)"
                      R"("changeable": "00 00"}}})",
                      "/modePages/0x01/changeable: the mask differs in length from the page"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "modePages": {"0x01": {"default": "01 01 00",)"
                      R"("saved": "01 01 00", "savable": false}}})",
                      "/modePages/0x01/saved: a page that cannot be saved has no saved values"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "modePages": {"0x01": "01 00", "0x1": "01 00"}})",
                      "/modePages/0x1: \"0x1\" is not a page code like \"0x0A\""},
        DeviceRefusal{R"({"target": 0, "type": "disk", "logPages": {"0x2F": "2F 00 00 00", "0x2f": "2F 00 00 00"}})",
                      "/logPages/0x2f: page 2Fh is given twice"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "logPages": {"0x2F": "2F 00 00 05 00 00 03 04 5D"}})",
                      "/logPages/0x2F: the parameter at byte 4 is cut short"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "logPages": {"0x2F": "2F 00 00 08 00 01 03 00 00 00 03 00"}})",
                      "/logPages/0x2F: the parameter at byte 8 does not follow in ascending code order"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "logPages": {"0x2F": "2F 00 00 01 00"}})",
                      "/logPages/0x2F: the parameter at byte 4 is cut short"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "logPages": {"0x2F": "2F 00 00 09 00 00 03 04 5D"}})",
                      "/logPages/0x2F: the page length says 9, 5 bytes follow the header"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "logPages": {"0x2F": "6F 00 00 00"}})",
                      "/logPages/0x2F: subpages are not modelled"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "selfTest": {}, "logPages": {"0x10": "10 00 00 00"}})",
                      "/logPages/0x10: the self-test keeps page 10h; give earlier results in \"selfTest\" \"log\""},
        DeviceRefusal{R"({"target": 0, "type": "disk", "selfTest": {"result": "aborted"}})",
                      "/selfTest/result: a test that runs to its end has passed or failed (\"passed\", "
                      "\"unknownError\" .. \"failedSegment\")"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "selfTest": {"result": "failedFirstSegment", "segment": 2}})",
                      "/selfTest/segment: a segment number goes with \"failedSegment\""},
        DeviceRefusal{R"({"target": 0, "type": "disk", "selfTest": {"sense": {"key": 3}}})",
                      "/selfTest/sense: only a failed test leaves sense data"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "selfTest": {"log": [{"code": "backgroundShort"}]}})",
                      "/selfTest/log/0: missing field \"powerOnHours\""},
        DeviceRefusal{R"({"target": 0, "type": "disk", "selfTest": {"duration": 5}})",
                      "/selfTest/duration: unknown field \"duration\""},
        DeviceRefusal{R"({"target": 0, "type": "disk", "firmware": {"nextRevision": "B002", "revisionOffset": 4}})",
                      "/firmware: give at most one of \"nextRevision\", \"revisionOffset\""},
        DeviceRefusal{R"({"target": 0, "type": "disk", "firmware": {"nextRevision": "B0020"}})",
                      "/firmware/nextRevision: \"B0020\" is longer than 4 characters"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "firmware": {"segments": "offset"}})",
                      "/firmware/segments: segments need \"imageBytes\": where the image ends"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "firmware": {"imageBytes": 8, "revisionOffset": 6}})",
                      "/firmware/revisionOffset: the revision lies beyond the image"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "firmware": {"imageBytes": 8, "segmentBytes": 4}})",
                      "/firmware/segmentBytes: \"segmentBytes\" goes with \"segments\": \"bufferId\""},
        DeviceRefusal{R"({"target": 0, "type": "disk", "firmware": {"revisionOffset": 4, "images": [
                          {"bytes": 9, "crc32": "0xCBF43926", "revision": "B002"}]}})",
                      "/firmware: the \"images\" carry their revisions: give no \"nextRevision\" or "
                      "\"revisionOffset\""},
        DeviceRefusal{R"({"target": 0, "type": "disk", "firmware": {"imageBytes": 8, "images": [
                          {"bytes": 9, "crc32": "0xCBF43926", "revision": "B002"}]}})",
                      "/firmware/images/0/bytes: the drive takes images of 8 bytes (\"imageBytes\")"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "firmware": {"images": [
                          {"bytes": 9, "crc32": "CBF43926", "revision": "B002"}]}})",
                      "/firmware/images/0/crc32: \"CBF43926\" is not a CRC-32 like \"0x1C291CA3\""},
        DeviceRefusal{R"({"target": 0, "type": "disk", "firmware": {"images": [
                          {"bytes": 9, "crc32": "0xCBF43926", "revision": "B002"},
                          {"bytes": 9, "crc32": 3421780262, "revision": "C003"}]}})",
                      "/firmware/images/1: an image of this length and CRC-32 is already listed"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "firmware": {"images": []}})",
                      "/firmware/images: list at least one image"},
        DeviceRefusal{R"({"target": 0, "inquiryHex": "00 00 02 02", "firmware": {"nextRevision": "B002"}})",
                      "/firmware: INQUIRY data of 4 bytes hold no revision"},
        DeviceRefusal{R"({"target": 0, "type": "tape", "capacityBlocks": 100, "format": {"seconds": 5}})",
                      "/format: only a disk with \"capacityBlocks\" answers FORMAT UNIT"},
        DeviceRefusal{R"({"target": 0, "type": "disk", "readiness": {"becomingReadySeconds": 5, "never": true}})",
                      "/readiness: give at most one of \"becomingReadySeconds\", \"never\""},
        DeviceRefusal{R"({"target": 0, "type": "disk", "readiness": {"becomingReadySeconds": -1}})",
                      "/readiness/becomingReadySeconds: value -1 is out of range 0..4294967295"}));

// Here the path itself is the source name, and no place follows it because there was no text to
// find a fault in.
TEST(Description, MissingFileIsRefusedWithItsName)
{
    std::string error;
    // The test depends on this path not existing on the machine that runs it.
    EXPECT_EQ(Machine::FromFile("/nonexistent/host.json", &error), nullptr);
    EXPECT_EQ(error, "/nonexistent/host.json: cannot be read");
}

// Guards the examples against changes in the loader: a field that is renamed or checked more
// strictly shows up here as the message for the example that still uses the old form.
TEST(Description, EveryExampleLoads)
{
    size_t loaded = 0;
    // The iterator does not descend into subdirectories, so an example placed in one is not tried.
    // It throws if the directory cannot be opened, which fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(VELDRANE_EXAMPLES_DIR)) {
        // The extension is compared exactly, case included, so other files may lie beside the
        // examples.
        if (entry.path().extension() != ".json") continue;
        // Declared inside the loop so that a failure prints the message for this file and nothing
        // left over from an earlier one.
        std::string error;
        // A refused example does not end the loop; the rest are still tried and each failure is
        // shown with its own message.
        EXPECT_NE(Machine::FromFile(entry.path().string(), &error), nullptr) << error;
        // Counts the files tried, whether or not they loaded, since the check above lets the loop
        // go on.
        ++loaded;
    }
    // Without this a directory holding no .json file would pass, as the loop would have checked
    // nothing.
    EXPECT_GE(loaded, 1u);
}

} // namespace
} // namespace veldrane::sim
