// The exports as a program linked against the shared library calls them.
#include "veldrane.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Ports: 0 AMI, 1 SCSI, 2 AMI (tests/data/exports/two-ports.json).
TEST(SimulatedHost, AdapterNumbering)
{
    uint32_t out = 77;
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_AMI, 1, &out, 1), 0u);
    EXPECT_EQ(out, 2u);
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_AMI, 2, &out, 2), 0u);
    EXPECT_EQ(out, 1u);
    out = 77;
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_AMI, 1, &out, 2), ERROR_BAD_DEVICE);
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_AMI, 1, &out, 3), ERROR_BAD_DEVICE);
    EXPECT_EQ(out, 77u);
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_AMI, 1, nullptr, 1), 0u);
}

TEST(SimulatedHost, HazardCloseAndCommands)
{
    uint32_t hazard = 77;
    EXPECT_EQ(ScsiGetAdapterHazard(99, &hazard), ERROR_BAD_DEVICE);
    EXPECT_EQ(hazard, 9u);
    EXPECT_EQ(ScsiGetAdapterHazard(1, &hazard), 0u);
    EXPECT_EQ(hazard, 0u);

    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t data[255];
    std::memset(data, 0xEE, sizeof data);
    EXPECT_EQ(ScsiIssueDeviceCmd(7, 0, 0, inquiry, 6, data, sizeof data), ERROR_BAD_DEVICE);
    EXPECT_EQ(data[0], 0xEE);
    const uint8_t writeBuffer[10] = {0x3B, 0x05, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0};
    static uint8_t image[65536];
    EXPECT_EQ(ScsiSendDeviceData(1, 0, 0, writeBuffer, 10, image, sizeof image), SCSI_ERR_DATA_TOO_LONG);
    EXPECT_EQ(ScsiCloseAdapter(40), ERROR_BAD_DEVICE);
}

// Every drive command export answers for the adapter it was given: here
// one the machine does not have (7), or, on a host without SCSI ports, the
// registry's "not found" (2).
void ExpectDriveCommandsAnswer(uint32_t expected)
{
    SCOPED_TRACE(expected);
    uint8_t image[16] = {};
    uint8_t page[600] = {};
    uint32_t out = 0;
    EXPECT_EQ(ScsiFormatDrive(7, 0, 0), expected);
    EXPECT_EQ(ScsiFWDownload(7, 0, 0, image, sizeof image, 0), expected);
    uint32_t level = 77;
    EXPECT_EQ(ScsiDriveReadiness(7, 0, 0, &level), expected);
    EXPECT_EQ(level, 0u);
    EXPECT_EQ(ScsiExerciseTargets(7, 0, 255, 1), expected);
    EXPECT_EQ(ScsiExerciseTargets(7, 0, 255, 0), expected);
    EXPECT_EQ(ScsiGetSmartState(7, 0, 0, &out), expected);
    EXPECT_EQ(ScsiIsDstAvail(7, 0, 0), expected);
    EXPECT_EQ(ScsiStartDST(7, 0, 0, 1), expected);
    EXPECT_EQ(ScsiCheckDSTsense(7, 0, 0, &out), expected);
    EXPECT_EQ(ScsiGetDstResults(7, 0, 0, 0, &out), expected);
    EXPECT_EQ(ScsiGetCompletionTime(7, 0, 0, &out), expected);
    EXPECT_EQ(ScsiReadLogPage32h(7, 0, 0, page, sizeof page), expected);
    EXPECT_EQ(ScsiWriteLogPage32h(7, 0, 0, page, sizeof page), expected);
}

TEST(SimulatedHost, DriveCommandsRefuseAMissingAdapter) { ExpectDriveCommandsAnswer(ERROR_BAD_DEVICE); }

TEST(PlatformHost, DriveCommandsReportNoPorts) { ExpectDriveCommandsAnswer(2); }

TEST(PlatformHost, EveryRegistryDependentExportReportsNoPorts)
{
    uint32_t out = 0;
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t data[36];
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_SCSI, 0, &out, 1), 2u);
    EXPECT_EQ(ScsiIssueDeviceCmd(0, 0, 0, inquiry, 6, data, sizeof data), 2u);
    EXPECT_EQ(ScsiSendDeviceData(0, 0, 0, inquiry, 6, data, sizeof data), 2u);
    uint32_t hazard = 0;
    EXPECT_EQ(ScsiGetAdapterHazard(0, &hazard), ERROR_BAD_DEVICE);
    EXPECT_EQ(hazard, 9u);
    EXPECT_EQ(ScsiCloseAdapter(0), ERROR_BAD_DEVICE);
}

} // namespace

namespace {

TEST(RefusedHost, ExportsReportInvalidData)
{
    uint32_t out = 0;
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_SCSI, 0, &out, 1), 13u);
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t data[36];
    EXPECT_EQ(ScsiIssueDeviceCmd(0, 0, 0, inquiry, 6, data, sizeof data), 13u);
}

} // namespace
