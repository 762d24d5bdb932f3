// veldrane list on the lab machine and on a small one: the adapters, devices
// and logical drives as the machine's description makes them, in text and as
// the JSON document of docs/cli-json.md, and each device's update state as the
// tool's catalog matching decides it.
#include "CliRun.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

namespace veldrane::cli::test {
namespace {

using ombrelix::test::WorkingDirectory;

// Returns a pointer into the document, so the document must outlive it. A missing device fails the
// test without stopping it and gives nullptr, which callers check before they dereference.
const Json* DeviceAt(const Json& document, const Json& address)
{
    for (const Json& device : document["devices"]) {
        if (device["address"] == address) return &device;
    }
    ADD_FAILURE() << "no device at " << address.dump();
    return nullptr;
}

TEST(List, LabMachineAsJson)
{
    WorkingDirectory directory;
    const ProgramRun run = RunCli({"list", "--json"}, kLab);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // A successful list leaves standard error empty; that is checked here apart from the exit
    // code.
    EXPECT_EQ(run.errors, "");
    const Json document = DocumentOf(run);
    EXPECT_EQ(document["schema_version"], 1);
    EXPECT_EQ(document["command"], "list");
    EXPECT_EQ(document["exit_status"], 0);
    // Without --catalog the key is absent, not null; the catalog test below covers the run that
    // has it.
    EXPECT_FALSE(document.contains("catalog"));

    // Adapter number, class, driver and display name, port by port.
    const std::vector<std::vector<std::string>> adapters = {{"SCSI", "aic78xx", "aic78xx"},
                                                            {"IDE", "atapi", "atapi"},
                                                            {"FIBER", "vestak", "Brantix MX"},
                                                            {"AMI", "mraid35x", "Quorvel 1600"},
                                                            {"MYLEX", "dac960nt", "dac960nt"}};
    // Stops the test on a wrong count, since the loop below indexes both lists by the same number.
    ASSERT_EQ(document["adapters"].size(), adapters.size());
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const Json& adapter = document["adapters"][i];
        // The position in the list is also the adapter number, so the order of the table above
        // matters.
        EXPECT_EQ(adapter["adapter"], i);
        EXPECT_EQ(adapter["class"], adapters[i][0]);
        EXPECT_EQ(adapter["driver"], adapters[i][1]);
        EXPECT_EQ(adapter["name"], adapters[i][2]);
    }
    EXPECT_EQ(document["adapters"][0]["class_code"], 4);
    EXPECT_EQ(document["adapters"][0]["bus_count"], 2);
    EXPECT_EQ(document["adapters"][0]["initiator_id"], 7);

    // The exact count catches extra devices, which the lookups by address below would not notice.
    ASSERT_EQ(document["devices"].size(), 21u);
    // The SCSI port's disk that takes the bundled image: its INQUIRY texts
    // without padding, and its size as its last block shifted by 11.
    const Json* disk = DeviceAt(document, Address(0, 0, 2));
    // The lines below dereference the pointer, so a missing disk must end the test here.
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ((*disk)["type"], "DISK");
    EXPECT_EQ((*disk)["type_code"], 0);
    EXPECT_EQ((*disk)["vendor"], "SEAGATE");
    EXPECT_EQ((*disk)["product"], "ST318404LW");
    EXPECT_EQ((*disk)["revision"], "B001");
    EXPECT_EQ((*disk)["serial"], "3FC0A456");
    // The last block is 35843669, and 35843669 >> 11 is 17501 with the remainder dropped. In
    // 512-byte blocks, 2048 of them make one MiB.
    EXPECT_EQ((*disk)["size_mb"], (35843670 - 1) >> 11);
    EXPECT_EQ((*disk)["member_state"], "Online"); // every disk of a plain adapter
    EXPECT_EQ((*disk)["member_of"], nullptr);     // but no logical drive lists it
    // The update field comes only with a catalog, and this run names none.
    EXPECT_FALSE(disk->contains("update"));
    const Json* cdrom = DeviceAt(document, Address(0, 0, 4));
    ASSERT_NE(cdrom, nullptr);
    EXPECT_EQ((*cdrom)["type"], "CD-ROM");
    // Fields without a value differ in form: the serial is an empty string and the size is 0,
    // while the RAID level is null.
    EXPECT_EQ((*cdrom)["serial"], "");
    EXPECT_EQ((*cdrom)["size_mb"], 0);
    EXPECT_EQ((*cdrom)["raid_level"], nullptr);

    // Membership by the logical drives' member lists.
    const std::vector<std::pair<Json, Json>> members = {
        {Address(2, 1, 0), Address(2, 0, 1)}, {Address(2, 1, 2), nullptr}, {Address(3, 1, 3), Address(3, 0, 1)},
        {Address(4, 0, 0), Address(4, 0, 0)}, {Address(4, 1, 2), nullptr},
    };
    // A null holder stands for a disk that no logical drive lists. Disks and logical drives can
    // share an address: 4:0:0 is both a disk and the drive that holds it. The member lists checked
    // below state the same relations from the other side, for example 2:1:0 under the drive 2:0:1.
    for (const auto& [address, holder] : members) {
        const Json* device = DeviceAt(document, address);
        // DeviceAt has already recorded the failure for a missing device, so the loop skips it and
        // still checks the others.
        if (device != nullptr) {
            EXPECT_EQ((*device)["member_of"], holder) << address.dump();
        }
    }

    const Json& drives = document["logical_drives"];
    // The loop below reads one drive for each expected row, so a shorter list must stop the test
    // first.
    ASSERT_EQ(drives.size(), 5u);
    // The JSON library turns a braced list into an object when each element is a pair that starts
    // with a string, and into an array otherwise. So each row becomes an object, and its members
    // become an array of address objects. The last row expects a null RAID level and a size of 0
    // for a drive that is still Online.
    const Json expected[] = {
        {{"address", Address(2, 0, 0)},
         {"raid_level", 5},
         {"state", "Online"},
         {"size_mb", 70007},
         {"members", {Address(2, 0, 0), Address(2, 0, 1), Address(2, 0, 2)}}},
        {{"address", Address(2, 0, 1)},
         {"raid_level", 1},
         {"state", "Online"},
         {"size_mb", 17501},
         {"members", {Address(2, 1, 0), Address(2, 1, 1)}}},
        {{"address", Address(3, 0, 0)},
         {"raid_level", 5},
         {"state", "Online"},
         {"size_mb", 69465},
         {"members", {Address(3, 0, 0), Address(3, 0, 1), Address(3, 1, 0)}}},
        {{"address", Address(3, 0, 1)},
         {"raid_level", 1},
         {"state", "Degraded"},
         {"size_mb", 17501},
         {"members", {Address(3, 0, 2), Address(3, 1, 3)}}},
        {{"address", Address(4, 0, 0)},
         {"raid_level", nullptr},
         {"state", "Online"},
         {"size_mb", 0},
         {"members", {Address(4, 0, 0)}}},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // Compares only the fields named in the row, so a further field in the document does not
        // fail the test. The drives themselves must come in the order of the rows.
        for (const auto& [field, value] : expected[i].items()) EXPECT_EQ(drives[i][field], value) << i << " " << field;
    }
}

TEST(List, CatalogGivesEachDeviceItsUpdateState)
{
    WorkingDirectory directory;
    // The catalog goes into the working directory because the command names it by a relative path,
    // which the document must repeat unchanged.
    directory.Write("CATALOG.DAT", ExampleFirmware("CATALOG.DAT"));
    const ProgramRun run = RunCli({"list", "--json", "--catalog", "CATALOG.DAT"}, kLab);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const Json document = DocumentOf(run);
    EXPECT_EQ(document["catalog"], "CATALOG.DAT");
    // Covers the three states: an update on offer, firmware up to date, and none. Only the first
    // has a proposed revision and an image; the others carry both keys as null.
    const struct {
        Json address;
        Json update;
    } rows[] = {
        {Address(0, 0, 2),
         {{"state", "update_available"},
          {"text", "UPDATE AVAILABLE"},
          {"proposed_revision", "B002"},
          {"image", "ST318404-B002.bin"}}},
        {Address(2, 0, 0),
         {{"state", "up_to_date"},
          {"text", "FIRMWARE UP-TO-DATE"},
          {"proposed_revision", nullptr},
          {"image", nullptr}}},
        {Address(0, 0, 0), {{"state", "none"}, {"text", "NONE"}, {"proposed_revision", nullptr}, {"image", nullptr}}},
        {Address(0, 0, 4), {{"state", "none"}, {"text", "NONE"}, {"proposed_revision", nullptr}, {"image", nullptr}}},
    };
    for (const auto& row : rows) {
        const Json* device = DeviceAt(document, row.address);
        if (device != nullptr) {
            // Compares the whole object, so a missing, extra or misspelled key fails as well as a
            // wrong value.
            EXPECT_EQ((*device)["update"], row.update) << row.address.dump();
        }
    }
}

TEST(List, TextOfASmallMachine)
{
    WorkingDirectory directory;
    const ProgramRun run = RunCli({"list"}, kDisks);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The whole text is compared, so column widths and blank lines count too. An empty serial and
    // a missing holder print as a dash, while the CD-ROM's size prints as 0. The logical drives
    // keep their heading and column line even when there are none.
    EXPECT_EQ(run.output, "Adapters\n"
                          "  #   CLASS  DRIVER     NAME             BUSES INITIATOR\n"
                          "  0   SCSI   aic78xx    aic78xx              1         7\n"
                          "\n"
                          "Devices\n"
                          "  ADDRESS   TYPE    VENDOR   PRODUCT          REV  SERIAL               SIZE MB MEMBER OF\n"
                          "  0:0:0     DISK    SEAGATE  ST318404LW       B001 3FC0D100               17501 -\n"
                          "  0:0:1     DISK    SEAGATE  ST318404LW       B001 3FC0D101               17501 -\n"
                          "  0:0:2     DISK    SEAGATE  ST318404LW       B001 3FC0D102               17501 -\n"
                          "  0:0:3     DISK    SEAGATE  ST318404LW       B001 3FC0D103               17501 -\n"
                          "  0:0:4     CD-ROM  PLEXTOR  CD-ROM PX-40TS   1.01 -                          0 -\n"
                          "\n"
                          "Logical drives\n"
                          "  ADDRESS   RAID STATE    SIZE MB  MEMBERS\n");
}

} // namespace
} // namespace veldrane::cli::test
