// The host's device paths derived from the description: numbering, SCSI
// addresses, drive geometry, volumes with their extents, and the disk
// configuration record in the registry.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Status.h"
#include "sim/DeviceTestCalls.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using testing::ByteVector;
using testing::CallDevice;
using testing::GetLe32;
using testing::Reply;
using ::veldrane::testing::MachineFor;
using ::veldrane::testing::RequestsOf;

// Sends control codes to host paths of machines built from JSON descriptions and compares the
// replies with records worked out by hand. CallDevice takes the path, the code and the room for
// the reply, and gives back the result, the bytes and the returned length. Drive types and the
// registry are asked of the machine directly. Two shared descriptions serve the path, geometry and
// volume tests, while the registry tests and the table of refusals bring their own. Two tests also
// read the machine's request log, which shows calls as the caller made them.
constexpr uint32_t kGetAddress = 0x41018;
constexpr uint32_t kGeometry = 0x70000;
constexpr uint32_t kExtents = 0x560000;

// Two ports. Port 0: bus 0 with disks at targets 3 and 1 (listed out of
// order), a scanner, a CD-ROM carrying D and a disk without a host path; bus 1
// with a disk that asks for number 5 and a tape. Port 2: an IDE disk and a
// second tape.
constexpr const char* kTwoPorts = R"({"ports": [
  {"driver": "aic78xx", "initiatorId": 7, "buses": [
    {"devices": [
      {"target": 3, "type": "disk", "capacityBlocks": 8000000},
      {"target": 1, "type": "disk", "removable": true, "capacityBlocks": 2048},
      {"target": 4, "type": "scanner"},
      {"target": 5, "type": "cdrom", "removable": true, "volume": "d"},
      {"target": 6, "type": "disk", "hostPath": false}]},
    {"devices": [
      {"target": 0, "type": "disk", "number": 0, "lun": 2},
      {"target": 2, "type": "tape", "removable": true, "notReady": true}]}]},
  {"number": 2, "driver": "atapi", "buses": [{"devices": [
      {"target": 0, "type": "disk", "capacityBlocks": 1000},
      {"target": 1, "type": "tape", "number": 4}]}]}]})";

// Builds the expected 8-byte SCSI address: a little-endian length that counts the whole record,
// itself included, then one byte each for port, path, target and logical unit.
ByteVector Address(uint8_t port, uint8_t path, uint8_t target, uint8_t lun)
{
    return {8, 0, 0, 0, port, path, target, lun};
}

// Explicit numbers are handed out first, then the other devices take the lowest free ones in
// address order. The disk on bus 1 holds 0, so targets 1 and 3 of bus 0 become 1 and 2 although
// the description lists 3 first, and the IDE disk of port 2 becomes 3. Tapes and scanners count
// separately from disks. Paths match in any case, but a number with a leading zero names nothing.
TEST(HostDevices, PathsAreNumberedInPortBusTargetOrder)
{
    auto machine = MachineFor(kTwoPorts);
    ASSERT_TRUE(machine);
    struct Row {
        const char* path;
        Status result;
        ByteVector address;
    } rows[] = {
        {"\\\\.\\PhysicalDrive0", status::kOk, Address(0, 1, 0, 2)}, // asked for number 0
        {"\\\\.\\PhysicalDrive1", status::kOk, Address(0, 0, 1, 0)}, // then the lowest free numbers in order
        {"\\\\.\\PhysicalDrive2", status::kOk, Address(0, 0, 3, 0)},
        {"\\\\.\\physicaldrive3", status::kOk, Address(2, 0, 0, 0)},
        {"\\\\.\\PhysicalDrive4", status::kFileNotFound, {}}, // target 6 has no host path
        {"\\\\.\\Scanner0", status::kOk, Address(0, 0, 4, 0)},
        {"\\\\.\\TAPE0", status::kOk, Address(0, 1, 2, 0)},
        {"\\\\.\\TAPE1", status::kFileNotFound, {}},
        {"\\\\.\\TAPE4", status::kOk, Address(2, 0, 1, 0)},
        {"\\\\.\\D:", status::kOk, Address(0, 0, 5, 0)},
        {"\\\\.\\E:", status::kFileNotFound, {}},
        {"\\\\.\\PhysicalDrive01", status::kFileNotFound, {}},
    };
    for (const Row& row : rows) {
        // Room for exactly the 8 bytes of the record, so a passing row also shows that no more is
        // asked for.
        Reply reply = CallDevice(*machine, row.path, kGetAddress, {}, 8, 0);
        EXPECT_EQ(reply.result, row.result) << row.path;
        if (!row.result.Ok()) continue;
        EXPECT_EQ(reply.out, row.address) << row.path;
        EXPECT_EQ(reply.returned, 8u) << row.path;
    }
    // One byte short of the record is refused outright instead of being cut.
    EXPECT_EQ(CallDevice(*machine, "\\\\.\\PhysicalDrive0", kGetAddress, {}, 7, 0).result, status::kInsufficientBuffer);
    EXPECT_EQ(CallDevice(*machine, "\\\\.\\SCSI0:", kGetAddress, {}, 8, 0).result, status::kInvalidFunction)
        << "a port has no address of its own";
    // Holds after the refused calls as well as the successful ones: none of them may leave a
    // handle open.
    EXPECT_EQ(machine->OpenHandleCount(), 0u);
}

// Offsets in the 24-byte reply: cylinders at 0, media type at 8, tracks per cylinder at 12,
// sectors per track at 16, bytes per sector at 20. Media type 12 is fixed and 11 removable.
TEST(HostDevices, DriveGeometryTellsFixedFromRemovable)
{
    auto machine = MachineFor(kTwoPorts);
    ASSERT_TRUE(machine);
    // The tape is described as notReady and answers with that, whereas the scanner and the CD-ROM
    // volume do not take the request at all.
    struct Row {
        const char* path;
        Status result;
        uint32_t mediaType;
    } rows[] = {
        {"\\\\.\\PhysicalDrive2", status::kOk, 12}, {"\\\\.\\PhysicalDrive1", status::kOk, 11},
        {"\\\\.\\TAPE0", status::kNotReady, 0},     {"\\\\.\\Scanner0", status::kInvalidFunction, 0},
        {"\\\\.\\D:", status::kInvalidFunction, 0},
    };
    for (const Row& row : rows) {
        Reply reply = CallDevice(*machine, row.path, kGeometry, {}, 24, 0);
        EXPECT_EQ(reply.result, row.result) << row.path;
        if (!row.result.Ok()) continue;
        EXPECT_EQ(reply.returned, 24u);
        EXPECT_EQ(GetLe32(reply.out, 8), row.mediaType) << row.path;
        EXPECT_EQ(GetLe32(reply.out, 20), 512u) << "bytes per sector";
    }
    // 8000000 blocks of 255 heads and 63 sectors: 497 whole cylinders.
    Reply disk = CallDevice(*machine, "\\\\.\\PhysicalDrive2", kGeometry, {}, 24, 0);
    // One cylinder is 255 * 63 = 16065 blocks. 497 of them cover 7984305 blocks and a 498th would
    // need 8000370, more than the disk has, so the remainder is dropped.
    EXPECT_EQ(GetLe32(disk.out, 0), 497u);
    EXPECT_EQ(GetLe32(disk.out, 12), 255u);
    EXPECT_EQ(GetLe32(disk.out, 16), 63u);
    // The geometry is not cut to fit either: 23 bytes are one too few.
    EXPECT_EQ(CallDevice(*machine, "\\\\.\\PhysicalDrive2", kGeometry, {}, 23, 0).result, status::kInsufficientBuffer);
}

// Volumes: C fixed on one disk, E spanning three disks, F removable without
// extents but with its own address, G remote, D the CD-ROM of the device.
constexpr const char* kVolumeMachine = R"({"ports": [{"driver": "aic78xx", "buses": [{"devices": [
      {"target": 0, "type": "disk", "capacityBlocks": 100000},
      {"target": 1, "type": "disk"},
      {"target": 2, "type": "disk"},
      {"target": 5, "type": "cdrom", "volume": "D"}]}]}],
  "volumes": [
    {"letter": "E", "type": "fixed", "extents": [{"disk": 0, "offsetMB": 1, "lengthMB": 100}, {"disk": 1},
                                                {"disk": 2, "offsetMB": 4096, "lengthMB": 3}]},
    {"letter": "c", "type": "fixed", "extents": [{"disk": 1, "lengthMB": 2048}]},
    {"letter": "F", "type": "removable", "address": {"port": 3, "path": 1, "target": 9}},
    {"letter": "G", "type": "remote"}]})";

// The expected types are the Windows drive types: 1 no such root, 2 removable, 3 fixed, 4 remote,
// 5 CD-ROM.
TEST(HostDevices, DriveMaskAndTypes)
{
    auto machine = MachineFor(kVolumeMachine);
    ASSERT_TRUE(machine);
    // Bit 0 stands for A, so C to G are bits 2 to 6, 0x7C in all. D is among them although only
    // the CD-ROM device names it and the volumes list does not.
    EXPECT_EQ(machine->LogicalDriveMask(), (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6));
    struct Row {
        const char* root;
        uint32_t type;
    } rows[] = {{"C:\\", 3}, {"c:\\", 3}, {"D:\\", 5},  {"E:", 3}, {"F:\\", 2},
                {"G:\\", 4}, {"H:\\", 1}, {"C:\\x", 1}, {"", 1}};
    // A root may leave out its backslash, as E: does, but a path below the root or an empty string
    // answers 1, just like the unused letter H.
    for (const Row& row : rows) EXPECT_EQ(machine->DriveType(row.root), row.type) << row.root;
    std::vector<Request> types = RequestsOf(*machine, Operation::DriveType);
    // One log entry for each row, the roots answered with 1 included.
    ASSERT_EQ(types.size(), std::size(rows));
    EXPECT_EQ(types[0].path, "C:\\");
}

// The reply is an 8-byte head holding the extent count, then 24 bytes per extent: disk number,
// four bytes of padding, and the offset and length as 64-bit little-endian numbers.
TEST(HostDevices, VolumeDiskExtents)
{
    auto machine = MachineFor(kVolumeMachine);
    ASSERT_TRUE(machine);
    Reply reply = CallDevice(*machine, "\\\\.\\E:", kExtents, {}, 392, 0);
    ASSERT_EQ(reply.result, status::kOk);
    // 8 + 3 * 24 = 80 bytes, however much of the 392-byte buffer is left over.
    EXPECT_EQ(reply.returned, 8u + 3 * 24);
    // 1 MB is 0x100000, which puts 0x10 in the third byte of the offset; 100 MB is 0x06400000. The
    // 4096 MB offset is 2 to the power 32, so its only set byte is the fifth, and an offset kept
    // in 32 bits would lose it. Disk 1 gives neither value and both read as zero.
    const ByteVector expected = {
        3, 0, 0, 0, 0, 0, 0, 0,                                                          // three extents
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x06, 0, 0, 0, 0, // disk 0, 1 MB, 100 MB
        1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0,    0,    0, 0, 0, 0, // disk 1
        2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 1, 0, 0, 0, 0, 0, 0x30, 0,    0, 0, 0, 0, // disk 2, 4 GB, 3 MB
    };
    EXPECT_EQ(ByteVector(reply.out.begin(), reply.out.begin() + 80), expected);

    // Room for two extents only: more data, with the count filled in.
    Reply tight = CallDevice(*machine, "\\\\.\\E:", kExtents, {}, 8 + 2 * 24, 0);
    // 56 bytes would hold two of the three extents, yet only the head counts as returned. A caller
    // can read the count of 3 from it, size its buffer as 8 + 3 * 24 and ask again.
    EXPECT_EQ(tight.result, status::kMoreData);
    EXPECT_EQ(GetLe32(tight.out, 0), 3u);
    EXPECT_EQ(tight.returned, 8u);
    std::vector<Request> controls = RequestsOf(*machine, Operation::Control);
    EXPECT_EQ(controls.back().returned, 8u) << "the log keeps what a reply that did not fit filled";

    // C has one extent, so 8 + 24 = 32 bytes are just enough.
    EXPECT_EQ(CallDevice(*machine, "\\\\.\\C:", kExtents, {}, 32, 0).result, status::kOk);
    // F lists no extents and D belongs to a CD-ROM device, so neither can answer, however large
    // the buffer.
    EXPECT_EQ(CallDevice(*machine, "\\\\.\\F:", kExtents, {}, 392, 0).result, status::kInvalidFunction);
    EXPECT_EQ(CallDevice(*machine, "\\\\.\\D:", kExtents, {}, 392, 0).result, status::kInvalidFunction);
    // With less than the 8-byte head not even the count fits, and the result is insufficient
    // buffer instead of more data.
    EXPECT_EQ(CallDevice(*machine, "\\\\.\\C:", kExtents, {}, 7, 0).result, status::kInsufficientBuffer);
}

// A volume has an address when it lies on one disk, is carried by a device or is given one in the
// description. E lies on three disks and the remote G on none, so neither has a single address to
// report. F shows that a given address is passed on as it stands, with logical unit 0 when none is
// named.
TEST(HostDevices, VolumeAddresses)
{
    auto machine = MachineFor(kVolumeMachine);
    ASSERT_TRUE(machine);
    struct Row {
        const char* path;
        Status result;
        ByteVector address;
    } rows[] = {
        {"\\\\.\\C:", status::kOk, Address(0, 0, 1, 0)}, // its one extent's disk
        {"\\\\.\\D:", status::kOk, Address(0, 0, 5, 0)}, // the CD-ROM carrying it
        {"\\\\.\\E:", status::kInvalidFunction, {}},     // spans disks
        {"\\\\.\\F:", status::kOk, Address(3, 1, 9, 0)}, // given
        {"\\\\.\\G:", status::kInvalidFunction, {}},
    };
    for (const Row& row : rows) {
        Reply reply = CallDevice(*machine, row.path, kGetAddress, {}, 8, 0);
        EXPECT_EQ(reply.result, row.result) << row.path;
        if (row.result.Ok()) {
            EXPECT_EQ(reply.out, row.address) << row.path;
        }
    }
}

// The record has a 44-byte head, then a 4-byte disk count, and for each disk 8 bytes of its own
// followed by 52 bytes per partition.
TEST(HostDevices, DiskConfigurationRecordInTheRegistry)
{
    // The signature 305419896 is 0x12345678, chosen so that its byte order shows in the record.
    // The second disk leaves out its signature and the ftType of its partition, to show what
    // stands in for them.
    auto machine = MachineFor(R"({"diskRegistry": [
        {"signature": 305419896, "partitions": [{"letter": "E", "ftType": "stripe"}, {"ftType": "none"}]},
        {"partitions": [{"letter": "C"}]}]})");
    ASSERT_TRUE(machine);
    Machine::Key key = 0;
    ASSERT_EQ(machine->RegistryOpenKey(0, "SYSTEM\\DISK", &key), status::kOk);
    uint8_t data[512];
    // Goes in as the room available and comes back as the length of the value.
    uint32_t size = sizeof data;
    ASSERT_EQ(machine->RegistryQueryValue(key, "Information", data, &size), status::kOk);
    static_cast<void>(machine->RegistryCloseKey(key));
    // 44 + 4 + 8 + 104 for the disk with two partitions, then 8 + 52 for the other: 220 bytes.
    ASSERT_EQ(size, 44u + 4 + 8 + 2 * 52 + 8 + 52);
    const ByteVector record(data, data + size);
    EXPECT_EQ(GetLe32(record, 12), 44u) << "offset of the disk list";
    // 220 - 44 = 176: the list runs from the end of the head to the end of the record.
    EXPECT_EQ(GetLe32(record, 16), size - 44u) << "its size";
    // Two disks, then the first disk's own 8 bytes: two partitions and its signature, least
    // significant byte first.
    EXPECT_EQ(ByteVector(record.begin() + 44, record.begin() + 56),
              (ByteVector{2, 0, 0, 0, 2, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}));
    // The first partition entry starts at 44 + 4 + 8 = 56. Inside an entry the set type is at 0
    // and the drive letter at 40.
    const size_t first = 56;
    EXPECT_EQ(GetLe32(record, first), 1u) << "stripe";
    EXPECT_EQ(record[first + 40], 'E');
    EXPECT_EQ(record[first + 41], 1);
    // Type none is written as 4, not as 0, and a missing letter as a zero byte.
    EXPECT_EQ(GetLe32(record, first + 52), 4u) << "not in a fault-tolerant set";
    EXPECT_EQ(record[first + 52 + 40], 0) << "no letter";
    // 56 + 2 * 52 = 160, just past both entries of the first disk. Nothing but the partition
    // counts tells a reader where the next disk begins.
    const size_t second = first + 2 * 52;
    // One partition, and a zero signature where the description gives none.
    EXPECT_EQ(ByteVector(record.begin() + second, record.begin() + second + 8), (ByteVector{1, 0, 0, 0, 0, 0, 0, 0}));
    // A partition without an ftType reads like one that says none.
    EXPECT_EQ(GetLe32(record, second + 8), 4u);
    EXPECT_EQ(record[second + 8 + 40], 'C');
}

// Both sections of the description describe the same value here, and the one under "registry"
// wins.
TEST(HostDevices, RawRegistryEditsOverrideTheRecord)
{
    auto machine = MachineFor(R"({"diskRegistry": [{"partitions": [{"letter": "E"}]}],
        "registry": [{"key": "SYSTEM\\DISK", "values": {"Information": {"hex": "01 02"}}}]})");
    ASSERT_TRUE(machine);
    Machine::Key key = 0;
    ASSERT_EQ(machine->RegistryOpenKey(0, "SYSTEM\\DISK", &key), status::kOk);
    uint8_t data[16];
    uint32_t size = sizeof data;
    ASSERT_EQ(machine->RegistryQueryValue(key, "Information", data, &size), status::kOk);
    static_cast<void>(machine->RegistryCloseKey(key));
    // The two raw bytes replace the built record completely; nothing of the partition list is
    // merged in or left behind them.
    EXPECT_EQ(ByteVector(data, data + size), (ByteVector{1, 2}));
}

// A description the reader must refuse, with the message it must give.
struct HostRefusal {
    const char* json;
    // Starts with the path of the offending place inside the JSON and leaves out the file name,
    // which the test puts in front.
    const char* message;
};

// Each message is compared in full, so rewording one in the reader means changing its row here.
TEST(HostDevices, DescriptionRefusals)
{
    // When two entries collide, the later one is reported: the second disk asking for number 1 is
    // at fault, not the first. Being present is what counts in a fault, not the value: a
    // shortTransfer of 0 next to dataHex is still two kinds at once, and a vanish of false is
    // refused instead of being read as absent.
    const HostRefusal rows[] = {
        {R"({"ports": [{"buses": [{"devices": [{"target": 0, "type": "disk", "number": 1},
                                               {"target": 1, "type": "disk", "number": 1}]}]}]})",
         "/ports/0/buses/0/devices/1/number: number 1 is already taken"},
        {R"({"ports": [{"buses": [{"devices": [{"target": 0, "type": "printer", "number": 1}]}]}]})",
         "/ports/0/buses/0/devices/0/number: only disks, tapes and scanners have numbered host paths"},
        {R"({"ports": [{"buses": [{"devices": [{"target": 0, "type": "disk", "volume": "C"}]}]}]})",
         "/ports/0/buses/0/devices/0/volume: only a CD-ROM carries a volume letter"},
        {R"({"ports": [{"buses": [{"devices": [{"target": 0, "type": "cdrom", "volume": "CD"}]}]}]})",
         "/ports/0/buses/0/devices/0/volume: \"CD\" is not a drive letter A..Z"},
        {R"({"ports": [{"buses": [{"devices": [{"target": 0, "type": "cdrom", "volume": "D"},
                                               {"target": 1, "type": "cdrom", "volume": "D"}]}]}]})",
         "/ports/0/buses/0/devices/1/volume: volume D: is already carried by /ports/0/buses/0/devices/0"},
        {R"({"ports": [{"buses": [{"devices": [{"target": 0, "type": "cdrom", "volume": "D"}]}]}],
             "volumes": [{"letter": "D", "type": "fixed"}]})",
         "/volumes/0/type: volume D: is carried by the CD-ROM /ports/0/buses/0/devices/0 and must be of type cdrom"},
        {R"({"volumes": [{"letter": "C", "type": "fixed"}, {"letter": "c", "type": "cdrom"}]})",
         "/volumes/1: volume C: is already given"},
        {R"({"volumes": [{"letter": "C", "type": "network"}]})",
         "/volumes/0/type: unknown value \"network\" (fixed, removable, cdrom, remote, ramdisk)"},
        {R"({"ports": [{"buses": [{"devices": [{"target": 0, "type": "disk", "smart": true}]}]}]})",
         "/ports/0/buses/0/devices/0/smart: SMART is answered by IDE devices only (\"ata\": true, or an IDE port)"},
        {R"({"ports": [{"buses": [{"devices": [{"target": 0, "type": "disk", "faults": [{"opcode": "25"}]}]}]}]})",
         "/ports/0/buses/0/devices/0/faults/0/opcode: \"25\" is not an operation code like \"0x25\""},
        {R"({"ports": [{"buses": [{"devices": [{"target": 0, "type": "disk", "faults": [
                {"busy": true, "status": 2}]}]}]}]})",
         "/ports/0/buses/0/devices/0/faults/0: give one of \"status\"/\"sense\", \"busy\", \"hostError\", "
         "\"vanish\", \"dataHex\", \"shortTransfer\""},
        {R"({"ports": [{"buses": [{"devices": [{"target": 0, "type": "disk", "faults": [
                {"shortTransfer": 0, "dataHex": "00"}]}]}]}]})",
         "/ports/0/buses/0/devices/0/faults/0: give one of \"status\"/\"sense\", \"busy\", \"hostError\", "
         "\"vanish\", \"dataHex\", \"shortTransfer\""},
        {R"({"ports": [{"buses": [{"devices": [{"target": 0, "type": "disk", "faults": [
                {"shortTransfer": -1}]}]}]}]})",
         "/ports/0/buses/0/devices/0/faults/0/shortTransfer: value -1 is out of range 0..4294967295"},
        {R"({"ports": [{"buses": [{"devices": [{"target": 0, "type": "disk", "faults": [{"vanish": false}]}]}]}]})",
         "/ports/0/buses/0/devices/0/faults/0/vanish: \"vanish\" is true when given"},
        {R"({"ports": [{"buses": [{"devices": [{"target": 0, "type": "disk", "hostPath": false, "number": 2}]}]}]})",
         "/ports/0/buses/0/devices/0/hostPath: a device without a host path takes no \"number\" or \"volume\""},
        {R"({"diskRegistry": [{"partitions": [{"letter": "EF"}]}]})",
         "/diskRegistry/0/partitions/0/letter: \"EF\" is not one character"},
    };
    for (const HostRefusal& row : rows) {
        std::string error;
        // A refusal yields no machine at all, and the reason arrives only through the error
        // string.
        EXPECT_EQ(Machine::FromJson(row.json, "lab.json", &error), nullptr) << row.message;
        EXPECT_EQ(error, std::string("lab.json: ") + row.message);
    }
}

} // namespace
} // namespace veldrane::sim
