// The veldrane command on the guest's scsi_debug machine: the JSON inventory
// against sysfs, the dry run and the real update of one disk against the
// kernel's trace of what reached it, and the refusal of a disk that holds
// active swap. scsi_debug takes a WRITE BUFFER download and keeps answering its
// load-time revision, so a real update ends "downloaded, not yet active".
#include "GuestMachine.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace veldrane::guest {
namespace {

using Json = nlohmann::json;

// The cli's exit statuses (docs/cli-json.md).
constexpr int kExitRefused = 3;
constexpr int kExitNotActive = 5;
constexpr uint8_t kWriteBuffer = 0x3B;

ProgramRun RunVeldrane(const std::string& arguments) { return RunBesideThis("veldrane", arguments, "", false); }

Json DocumentOf(const ProgramRun& run)
{
    Json document = Json::parse(run.output, nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << "not one JSON document:\n" << run.output << run.errors;
    return document.is_discarded() ? Json::object() : document;
}

std::string Trimmed(const std::string& text)
{
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

Json AddressJson(uint32_t adapter, uint32_t channel, uint32_t target)
{
    return {{"adapter", adapter}, {"channel", channel}, {"target", target}};
}

// WRITE BUFFER (SPC): mode, buffer id, 3-byte buffer offset, 3-byte length.
std::string WriteBufferHex(uint8_t mode, uint32_t offset, uint32_t length)
{
    return Hex({kWriteBuffer, mode, 0, static_cast<uint8_t>(offset >> 16), static_cast<uint8_t>(offset >> 8),
                static_cast<uint8_t>(offset), static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
                static_cast<uint8_t>(length), 0});
}

// Commands that only read a device's state.
bool OnlyReads(const TracedCommand& command)
{
    static const std::set<uint8_t> reads = {0x00, 0x03, 0x12, 0x1A, 0x1C, 0x25, 0x4D, 0x5A, 0x9E, 0xA0};
    return reads.count(command.cdb.at(0)) != 0;
}

TEST(Veldrane, ListJsonIsWhatSysfsHolds)
{
    const ProgramRun run = RunVeldrane("list --json --catalog CATALOG.DAT");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const Json document = DocumentOf(run);
    EXPECT_EQ(document["schema_version"], 1);
    EXPECT_EQ(document["command"], "list");
    const std::vector<uint32_t> hosts = KernelHosts();
    ASSERT_EQ(document["adapters"].size(), hosts.size());
    for (uint32_t n = 0; n < hosts.size(); ++n) {
        const Json& adapter = document["adapters"][n];
        EXPECT_EQ(adapter["adapter"], n);
        EXPECT_EQ(adapter["driver"], HostDriver(hosts[n]));
        EXPECT_EQ(adapter["class"], "SCSI");
    }
    ASSERT_EQ(document["devices"].size(), kHosts * kTargetsPerHost);
    std::size_t row = 0;
    for (uint32_t adapter = 0; adapter < kHosts; ++adapter) {
        for (uint32_t target = 0; target < kTargetsPerHost; ++target, ++row) {
            const Json& device = document["devices"][row];
            EXPECT_EQ(device["address"], AddressJson(adapter, 0, target));
            EXPECT_EQ(device["type_code"], 0);
            EXPECT_EQ(device["vendor"], Trimmed(kVendor));
            EXPECT_EQ(device["product"], Trimmed(kProduct));
            EXPECT_EQ(device["revision"], kRevision);
            // INQUIRY bytes 36-43 as the kernel read them at its scan.
            const std::vector<uint8_t> inquiry = DeviceAttribute(DeviceOf(adapter, 0, target), "inquiry");
            ASSERT_GE(inquiry.size(), 44u);
            EXPECT_EQ(device["serial"], Trimmed(std::string(inquiry.begin() + 36, inquiry.begin() + 44)));
            // The last block address, 16383, shifted right by 11.
            EXPECT_EQ(device["size_mb"], (kBlocks - 1) >> 11);
            EXPECT_EQ(device["member_of"], nullptr);
            EXPECT_EQ(device["update"]["state"], "update_available");
            EXPECT_EQ(device["update"]["proposed_revision"], "B002");
        }
    }
    EXPECT_TRUE(document["logical_drives"].empty());
}

TEST(Veldrane, DryRunSendsNothingAndPlansWhatTheUpdateSends)
{
    // The bundled image is 40960 bytes; the drive takes it in 32 KiB
    // segments of WRITE BUFFER mode 7 at running offsets.
    const std::vector<std::string> planned = {WriteBufferHex(7, 0, 32768), WriteBufferHex(7, 32768, 8192)};
    const KernelDevice disk = DeviceOf(0, 0, 0);
    const std::string update = "update 0:0:0 --image ST318404-B002.bin --revision B002 --yes --json";

    KernelTrace dryTrace;
    const ProgramRun dry = RunVeldrane(update + " --dry-run");
    ASSERT_EQ(dry.exitCode, 0) << dry.errors;
    const Json plan = DocumentOf(dry)["plan"];
    ASSERT_EQ(plan["segments"].size(), planned.size());
    for (std::size_t i = 0; i < planned.size(); ++i) EXPECT_EQ(plan["segments"][i]["cdb"], planned[i]);
    for (const TracedCommand& command : dryTrace.CommandsTo(disk)) {
        EXPECT_TRUE(OnlyReads(command)) << "a dry run sent " << Hex(command.cdb);
    }

    KernelTrace trace;
    const ProgramRun run = RunVeldrane(update);
    EXPECT_EQ(run.exitCode, kExitNotActive) << run.errors;
    const Json document = DocumentOf(run);
    EXPECT_EQ(document["outcome"], "not_active");
    EXPECT_EQ(document["download_status"]["code"], 0);
    EXPECT_EQ(document["segments_sent"], planned.size());
    EXPECT_EQ(document["running_revision"], kRevision);
    EXPECT_EQ(document["reported_revision"], kRevision);
    EXPECT_NE(run.errors.find("downloaded, not yet active: needs a reset or power cycle"), std::string::npos)
        << run.errors;

    // What the disk took, in order: each planned WRITE BUFFER answered GOOD.
    // scsi_debug answers every other one with the unit attention of changed
    // microcode (6/3F/16); the same command then goes once more.
    std::vector<std::string> taken;
    for (const TracedCommand& command : trace.CommandsTo(disk)) {
        if (command.cdb.at(0) == kWriteBuffer && command.status == "GOOD") taken.push_back(Hex(command.cdb));
    }
    EXPECT_EQ(taken, planned) << ::testing::PrintToString(Shown(trace.CommandsTo(disk)));
}

TEST(Veldrane, DiskWithActiveSwapIsRefusedAsInUse)
{
    const KernelDevice disk = DeviceOf(0, 0, 1);
    ASSERT_FALSE(disk.block.empty());
    const std::string node = "/dev/" + disk.block;
    ASSERT_EQ(std::system(("mkswap " + node + " >/dev/null && swapon " + node).c_str()), 0);

    KernelTrace trace;
    const ProgramRun run = RunVeldrane("update 0:0:1 --image ST318404-B002.bin --revision B002 --yes --json");
    EXPECT_EQ(std::system(("swapoff " + node).c_str()), 0);

    EXPECT_EQ(run.exitCode, kExitRefused) << run.errors;
    const Json document = DocumentOf(run);
    EXPECT_EQ(document["error"]["reason"], "in_use");
    EXPECT_EQ(document["uses"], Json::array({disk.block + " is active swap"}));
    for (const TracedCommand& command : trace.CommandsTo(disk)) {
        EXPECT_NE(command.cdb.at(0), kWriteBuffer) << "nothing is downloaded";
    }
}

} // namespace
} // namespace veldrane::guest
