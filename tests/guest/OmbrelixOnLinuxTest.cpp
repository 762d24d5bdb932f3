// The tool as a user runs it on the guest's scsi_debug machine, in a working
// directory holding the bundled catalog and the image it names, with its
// answers piped in: the screens, both refusals of a plain SCSI disk, and that
// nothing reaches a disk.
#include "GuestMachine.h"
#include "support/InOrder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace veldrane::guest {
namespace {

using veldrane::testing::ExpectInOrder;

ProgramRun RunTool(const std::string& arguments, const std::string& input)
{
    return RunBesideThis("ombrelix", arguments, input, true);
}

// The three screens of this machine: three scsi_debug hosts, two disks on
// each, all of them SEAGATE ST318404LW at revision B001, which the bundled
// catalog updates to B002; 16383 blocks past block 0 make 7 MB; no logical
// drives, so just the headings.
std::string Screens()
{
    std::string text = "\nThe following storage adapters were detected on this system:\n"
                       "  PORT CLASS  ---NAME--- ---PRODUCT---\n";
    for (uint32_t n = 0; n < kHosts; ++n) text += "   " + std::to_string(n) + " -  SCSI  scsi_debug scsi_debug   \n";
    text += "\nThe following storage devices were detected on this system:\n"
            "#    A C ID -CLASS- MFG- ---PRODUCT ID--- -MB-- SERIAL NO--- F/W- UPGRADE INFO\n";
    int number = 1;
    for (uint32_t adapter = 0; adapter < kHosts; ++adapter) {
        for (uint32_t target = 0; target < kTargetsPerHost; ++target) {
            // The serial number: INQUIRY bytes 36-43, as the kernel read them.
            const std::vector<uint8_t> inquiry = DeviceAttribute(DeviceOf(adapter, 0, target), "inquiry");
            const std::string serial = inquiry.size() >= 44 ? std::string(inquiry.begin() + 36, inquiry.begin() + 44)
                                                            : std::string("(no inquiry)");
            char row[160];
            std::snprintf(row, sizeof row,
                          "%-2d - %u 0 %2u DISK    SEAG %-16.16s 00007 %-12.12s B001 UPDATE AVAILABLE\n", number++,
                          adapter, target, kProduct, serial.c_str());
            text += row;
        }
    }
    text += "\nThe following logical drives were detected on this system:\n"
            "A C T  RAID INFO   -MB--   PHYSICAL DISKS\n";
    return text;
}

std::string Prompt()
{
    return "\nType the number of disk drive (1-" + std::to_string(kHosts * kTargetsPerHost) +
           ") that should be updated.\nTo exit, type 0 (zero), x, or q: ";
}

struct RefusalCase {
    const char* arguments;
    std::string refusal;
};

TEST(Ombrelix, APlainScsiDiskWithAnUpdateIsRefusedByAdapterOrAsInUse)
{
    const RefusalCase cases[] = {
        // By default only fiber-channel array disks may be updated.
        {"", "\nFirmware update on this adapter is not supported\n"},
        // With every adapter allowed: a plain adapter reports every disk
        // online, so the disk is in use.
        {"-A", "\nThis disk is in use - it's state is either online, degraded or rebuild.\n"
               "Please use the NONE tool to take the logical drive offline.\n"
               "Then, restart this tool to update the firmware.\n"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(std::string("arguments: ") + c.arguments);
        KernelTrace trace;
        const ProgramRun run = RunTool(c.arguments, "1\nq\n");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.rfind("Running from '", 0), 0u) << run.output.substr(0, 80);
        const std::string screens = Screens();
        ExpectInOrder(run.output,
                      {"ZQ Brantix FW Upgrade Tool Version: 1.0\n", screens, Prompt(), c.refusal, screens, Prompt()});
        const std::string tail = screens + Prompt();
        ASSERT_GE(run.output.size(), tail.size());
        EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail)
            << "no reminder: there are no logical drives";
        for (const TracedCommand& command : trace.Commands()) {
            EXPECT_NE(command.cdb.at(0), 0x3B) << "nothing is downloaded";
        }
    }
}

} // namespace
} // namespace veldrane::guest
