// The registry a description implies, and the registry calls' contracts.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Status.h"
#include "sim/Machine.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using ::veldrane::testing::MachineFor;
using ::veldrane::testing::RequestsOf;

// The "registry" section is applied on top of the keys that the ports and services imply: it adds
// port 2, replaces port 3's driver through a path in lower case, and removes the bare service and
// port 0's driver. Port 1 has no driver at all, and port 0 lists two initiator IDs for its two
// buses.
constexpr const char* kLab = R"({
  "ports": [
    { "driver": "aic78xx", "initiatorId": [0, 7], "buses": [ {}, {} ] },
    { "number": 1, "buses": [ {} ] },
    { "number": 3, "driver": "atapi", "buses": [ {} ] }
  ],
  "services": {
    "aic78xx": { "imagePath": "System32\\DRIVERS\\aic78xx.sys" },
    "atapi": { "imagePath": { "string": "C:\\atapi.sys" } },
    "bare": {}
  },
  "registry": [
    { "key": "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 2", "values": { "Driver": 5 } },
    { "key": "hardware\\devicemap\\scsi\\scsi port 3", "values": { "Driver": "symc8XX", "Raw": { "hex": "41 42", "type": 1 } } },
    { "key": "SYSTEM\\CurrentControlSet\\Services\\bare", "delete": true },
    { "key": "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0", "deleteValues": ["driver"] },
    { "key": "SYSTEM\\DISK", "values": { "Information": { "hex": "01 02 03" } } }
  ]
})";

struct Value {
    Status result;
    std::vector<uint8_t> data;
};

// Opens the key from the root, reads one value and closes the key again, so that no handle is left
// open between rows.
Value Query(Machine& machine, const std::string& keyPath, const char* name)
{
    Machine::Key key = 0;
    Status result = machine.RegistryOpenKey(0, keyPath.c_str(), &key);
    // A key that does not open hands its error on as the result. A missing key and a missing value
    // therefore look alike to the caller: both are kFileNotFound.
    if (!result.Ok()) return {result, {}};
    // The filler is not zero, so a byte the call counts but does not write shows up in the
    // comparison.
    std::vector<uint8_t> data(260, 0xEE);
    auto size = static_cast<uint32_t>(data.size());
    result = machine.RegistryQueryValue(key, name, data.data(), &size);
    EXPECT_EQ(machine.RegistryCloseKey(key), status::kOk);
    // Trims to the size the call reported. After a failure the size may be the room needed, not
    // data received, so the result is emptied.
    data.resize(result.Ok() ? size : 0);
    return {result, data};
}

// String values are stored with their terminator, and the reported size includes it, so the
// expected bytes need the zero too.
std::vector<uint8_t> Sz(const std::string& text)
{
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

std::vector<std::string> Subkeys(Machine& machine, const std::string& keyPath)
{
    Machine::Key key = 0;
    EXPECT_EQ(machine.RegistryOpenKey(0, keyPath.c_str(), &key), status::kOk) << keyPath;
    std::vector<std::string> names;
    // Runs until the call fails. Any failure ends the loop, so an unexpected one fails the test
    // without repeating for ever.
    for (uint32_t index = 0;; ++index) {
        char name[256];
        // Set again in every round, because the call replaces the room with the length of the name
        // it returned.
        uint32_t size = sizeof name;
        Status result = machine.RegistryEnumKey(key, index, name, &size);
        if (!result.Ok()) {
            EXPECT_EQ(result, status::kNoMoreItems);
            break;
        }
        // For a key name the reported size leaves the terminator out, unlike the size of a string
        // value.
        EXPECT_EQ(size, std::strlen(name));
        names.emplace_back(name);
    }
    static_cast<void>(machine.RegistryCloseKey(key));
    return names;
}

TEST(Registry, ValuesDerivedFromTheDescription)
{
    auto machine = MachineFor(kLab);
    ASSERT_TRUE(machine);
    const std::string scsi = "HARDWARE\\DEVICEMAP\\Scsi\\";
    const std::string services = "SYSTEM\\CurrentControlSet\\Services\\";
    struct Row {
        std::string key;
        const char* name;
        Status result;
        // The raw bytes of the value: the number 5 is stored as four bytes, low byte first, and a
        // string ends in its zero. The "Raw" value is given as hex, so its two bytes come back
        // without an added terminator.
        std::vector<uint8_t> data;
    } rows[] = {
        {scsi + "Scsi Port 0", "Driver", status::kFileNotFound, {}}, // deleted by the raw section
        {scsi + "Scsi Port 1", "Driver", status::kFileNotFound, {}}, // no driver given
        {scsi + "Scsi Port 2", "Driver", status::kOk, {5, 0, 0, 0}},
        {scsi + "SCSI PORT 3", "DRIVER", status::kOk, Sz("symc8XX")}, // raw value replaces the derived one
        {scsi + "Scsi Port 3", "Raw", status::kOk, {'A', 'B'}},
        {scsi + "Scsi Port 4", "Driver", status::kFileNotFound, {}},
        {services + "aic78xx", "ImagePath", status::kOk, Sz("System32\\DRIVERS\\aic78xx.sys")},
        {services + "atapi", "ImagePath", status::kOk, Sz("C:\\atapi.sys")},
        {services + "bare", "ImagePath", status::kFileNotFound, {}},
        {"SYSTEM\\DISK", "Information", status::kOk, {1, 2, 3}},
    };
    // The row with SCSI PORT 3 and DRIVER is spelled differently from the description on purpose:
    // keys and value names are found whatever their case.
    for (const Row& row : rows) {
        Value value = Query(*machine, row.key, row.name);
        EXPECT_EQ(value.result, row.result) << row.key << " " << row.name;
        EXPECT_EQ(value.data, row.data) << row.key << " " << row.name;
    }
}

TEST(Registry, SubkeysInCreationOrder)
{
    auto machine = MachineFor(kLab);
    ASSERT_TRUE(machine);
    // Port 2 comes last because the raw section creates it after the ports have made 0, 1 and 3.
    // The raw entry for port 3 finds the existing key, so it keeps its place and its spelling and
    // adds no second one.
    EXPECT_EQ(Subkeys(*machine, "HARDWARE\\DEVICEMAP\\Scsi"),
              (std::vector<std::string>{"Scsi Port 0", "Scsi Port 1", "Scsi Port 3", "Scsi Port 2"}));
    EXPECT_EQ(Subkeys(*machine, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0"),
              (std::vector<std::string>{"Scsi Bus 0", "Scsi Bus 1"}));
    // Both IDs of the list are under bus 0, and bus 1, checked next, has none.
    EXPECT_EQ(Subkeys(*machine, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0\\Scsi Bus 0"),
              (std::vector<std::string>{"Initiator ID 0", "Initiator ID 7"}));
    EXPECT_TRUE(Subkeys(*machine, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0\\Scsi Bus 1").empty());
    // The deleted service is gone from the list, not just emptied.
    EXPECT_EQ(Subkeys(*machine, "SYSTEM\\CurrentControlSet\\Services"), (std::vector<std::string>{"aic78xx", "atapi"}));
    // Subkeys closes what it opens, so a count above 0 would mean a close that did not take
    // effect.
    EXPECT_EQ(machine->OpenKeyCount(), 0u);
}

TEST(Registry, QueryTooSmallAnswersMoreDataAndCopiesNothing)
{
    // Ten characters and the terminator make 11 bytes, the size the rows are built around: 10 is
    // one too few and 11 just fits.
    auto machine = MachineFor(R"({"ports": [{"driver": "0123456789"}]})");
    ASSERT_TRUE(machine);
    Machine::Key key = 0;
    ASSERT_EQ(machine->RegistryOpenKey(0, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0", &key), status::kOk);
    struct Row {
        uint32_t room;
        Status result;
        uint32_t sizeAfter;
    } rows[] = {{10, status::kMoreData, 11}, {0, status::kMoreData, 11}, {11, status::kOk, 11}, {80, status::kOk, 11}};
    for (const Row& row : rows) {
        std::vector<char> data(80, 'Z');
        // In and out: it goes in as the room and comes back as the value's full size, 11, whether
        // or not the value fitted. A caller can use it to try again.
        uint32_t size = row.room;
        EXPECT_EQ(machine->RegistryQueryValue(key, "Driver", data.data(), &size), row.result) << row.room;
        EXPECT_EQ(size, row.sizeAfter) << row.room;
        if (row.result.Ok()) {
            EXPECT_STREQ(data.data(), "0123456789");
            // Index 11 is the first byte behind the value, so the call wrote the terminator and
            // nothing beyond it.
            EXPECT_EQ(data[11], 'Z');
        } else {
            EXPECT_EQ(data[0], 'Z') << "nothing is copied";
        }
    }
    uint32_t size = 0;
    // A null buffer asks for the size and succeeds, whereas a real buffer with a room of 0 was
    // answered with kMoreData above.
    EXPECT_EQ(machine->RegistryQueryValue(key, "Driver", nullptr, &size), status::kOk) << "a size query";
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(machine->RegistryCloseKey(key), status::kOk);
}

TEST(Registry, EnumerationBounds)
{
    auto machine = MachineFor(R"({"ports": [{"driver": "x", "initiatorId": 7, "buses": [{}]}]})");
    ASSERT_TRUE(machine);
    Machine::Key key = 0;
    ASSERT_EQ(machine->RegistryOpenKey(0, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0\\Scsi Bus 0", &key), status::kOk);
    char name[32];
    uint32_t size = 14; // "Initiator ID 7" has 14 characters: no room for the terminator
    EXPECT_EQ(machine->RegistryEnumKey(key, 0, name, &size), status::kMoreData);
    // 14 characters and the terminator, the smallest room that works. It also has to be set anew
    // after the failed call.
    size = 15;
    EXPECT_EQ(machine->RegistryEnumKey(key, 0, name, &size), status::kOk);
    EXPECT_STREQ(name, "Initiator ID 7");
    EXPECT_EQ(size, 14u);
    // The call before left the name's length, 14, here. With the full room restored, the answer
    // for index 1 depends on the index alone.
    size = sizeof name;
    EXPECT_EQ(machine->RegistryEnumKey(key, 1, name, &size), status::kNoMoreItems);
    EXPECT_EQ(machine->RegistryCloseKey(key), status::kOk);
}

TEST(Registry, OpenBelowAnOpenKeyAndHandleErrors)
{
    auto machine = MachineFor(kLab);
    ASSERT_TRUE(machine);
    Machine::Key scsi = 0;
    Machine::Key port = 0;
    ASSERT_EQ(machine->RegistryOpenKey(0, "HARDWARE\\DEVICEMAP\\Scsi", &scsi), status::kOk);
    // The path is taken relative to the open key, so it starts with the subkey's name.
    EXPECT_EQ(machine->RegistryOpenKey(scsi, "Scsi Port 3", &port), status::kOk);
    std::vector<uint8_t> data(80);
    auto size = static_cast<uint32_t>(data.size());
    EXPECT_EQ(machine->RegistryQueryValue(port, "Driver", data.data(), &size), status::kOk);
    EXPECT_EQ(machine->RegistryOpenKey(scsi, "Scsi Port 9", &port), status::kFileNotFound);
    // The doubled separator makes an empty component, which is not skipped over, so the key is not
    // found.
    EXPECT_EQ(machine->RegistryOpenKey(0, "HARDWARE\\\\DEVICEMAP", &port), status::kFileNotFound);
    EXPECT_EQ(machine->RegistryCloseKey(scsi), status::kOk);
    EXPECT_EQ(machine->RegistryCloseKey(scsi), status::kInvalidHandle) << "closed twice";
    // A closed handle is refused as a parent before the path matters: the same name opened through
    // it earlier.
    EXPECT_EQ(machine->RegistryOpenKey(scsi, "Scsi Port 3", &port), status::kInvalidHandle);
    // Closing a parent does not close a key opened below it; the two handles are independent.
    EXPECT_EQ(machine->OpenKeyCount(), 1u) << "Scsi Port 3 is still open";

    std::vector<Request> opens = RequestsOf(*machine, Operation::RegistryOpen);
    // Failed opens are logged as well: two that succeeded, two that found no key and one on the
    // closed handle.
    ASSERT_EQ(opens.size(), 5u);
    // Opened relative to a handle but logged with its full path, so a log can be read without
    // following handles.
    EXPECT_EQ(opens[1].path, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 3");
    EXPECT_EQ(opens[2].result, status::kFileNotFound.Number());
    std::vector<Request> queries = RequestsOf(*machine, Operation::RegistryQuery);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].path, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 3");
    EXPECT_EQ(queries[0].name, "Driver");
    EXPECT_EQ(queries[0].outSize, 80u);
    // The 7 characters of symc8XX and the terminator, against the 80 bytes of room logged as
    // outSize.
    EXPECT_EQ(queries[0].returned, 8u);
}

} // namespace
} // namespace veldrane::sim
