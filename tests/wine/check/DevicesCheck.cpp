// Devices and volume letters over Wine: its ports have no "\\.\SCSIn:" device, its
// volumes report no disk extents and its disks no SCSI address.
#include "veldrane.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint32_t kPortsInPrefix = 8;
constexpr uint32_t kLetterC = 1u << 2;
constexpr uint32_t kLetterZ = 1u << 25;

TEST(WineDevices, ACommandToAPortWithoutDeviceReportsNoSuchTarget)
{
    // Opening "\\.\SCSI0:" fails with the host's 2 (file not found), which the
    // SCSI and IDE family reports as 130; nothing is copied.
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    for (uint32_t adapter : {0u, 1u, 7u}) {
        uint8_t data[36];
        std::memset(data, 0xEE, sizeof data);
        EXPECT_EQ(ScsiIssueDeviceCmd(adapter, 0, 0, inquiry, sizeof inquiry, data, sizeof data),
                  ERROR_DIRECT_ACCESS_HANDLE)
            << "adapter " << adapter;
        EXPECT_EQ(data[0], 0xEE);
        EXPECT_EQ(data[35], 0xEE);
    }
    const uint8_t writeBuffer[10] = {0x3B, 0x05, 0, 0, 0, 0, 0, 0x02, 0x00, 0};
    const uint8_t image[512] = {};
    EXPECT_EQ(ScsiSendDeviceData(2, 1, 3, writeBuffer, sizeof writeBuffer, image, sizeof image),
              ERROR_DIRECT_ACCESS_HANDLE);
    // Past the port list.
    EXPECT_EQ(ScsiIssueDeviceCmd(kPortsInPrefix, 0, 0, inquiry, sizeof inquiry, nullptr, 0), ERROR_BAD_DEVICE);
}

TEST(WineDevices, TheInventoryListsEveryPortAndNoDevice)
{
    uint32_t adapters = 77;
    uint32_t devices = 77;
    EXPECT_EQ(ScsiCountAllUnits(&adapters, &devices), 0u);
    EXPECT_EQ(adapters, kPortsInPrefix);
    EXPECT_EQ(devices, 0u);

    DeviceRecord record;
    std::memset(&record, 0xEE, sizeof record);
    EXPECT_EQ(ScsiGetDriveDetails(0, 0, 0, &record), ERROR_DIRECT_ACCESS_HANDLE);
    EXPECT_EQ(record.target, 0xEE);
}

TEST(WineDevices, NoAddressHasAVolumeLetter)
{
    // Wine's C: answers the disk extents query with no extent and its disks
    // have no SCSI address, so the volume map stays empty whatever the disk
    // configuration record in the registry names.
    for (uint32_t adapter = 0; adapter < kPortsInPrefix + 1; ++adapter) {
        for (uint32_t channel = 0; channel < 4; ++channel) {
            for (uint32_t target = 0; target < 16; ++target) {
                EXPECT_EQ(ScsiGetDrivesMask(adapter, channel, target), 0u)
                    << adapter << ":" << channel << ":" << target;
            }
        }
    }
}

TEST(WineDevices, WineLettersConvertToMasksAndText)
{
    // A fresh prefix has C: (its drive_c folder) and Z: (the root of the Unix
    // file system), both fixed.
    const uint32_t letters = GetLogicalDrives();
    EXPECT_EQ(letters & (kLetterC | kLetterZ), kLetterC | kLetterZ);
    EXPECT_EQ(ScsiEncodeDriveLabel("C:"), kLetterC);
    EXPECT_EQ(ScsiEncodeDriveLabel("z:\\"), kLetterZ);

    char text[16];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(ScsiDecodeDriveMask(kLetterC | kLetterZ, text, sizeof text), 0u);
    EXPECT_STREQ(text, "C: Z:");
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(ScsiDecodeDriveMask(kLetterC | kLetterZ, text, 6), 0u); // exactly the room of the text
    EXPECT_STREQ(text, "C: Z:");
    EXPECT_EQ(text[6], 'x');
}

} // namespace
