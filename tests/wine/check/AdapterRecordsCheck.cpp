// The adapter records of the ports the setup created, read by the library over
// the real host: port keys, services keys and driver files of the Wine prefix.
#include "veldrane.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kPorts = 8; // port 8 has no "Driver" value and ends the list
constexpr uint8_t kUntouched = 0xEE;

struct ExpectedAdapter {
    uint32_t adapterClass;
    uint32_t initiatorId;
    uint32_t busCount;
    const char* driverName;
    const char* vendorName;
    const char* driverVersion;
    const char* adapterName;
};

// One row per port of the setup's layout.
const ExpectedAdapter kExpected[kPorts] = {
    // "Initiator ID 0" does not count, "Initiator ID 7" does; the \SystemRoot path of the driver file.
    {ADAPTER_CLASS_SCSI, 7, 2, "aic78xx", "Adaptec", "5.00.2195.1", "aic78xx"},
    // No "ImagePath": the file at System32\drivers\atapi.sys. The row has no vendor.
    {ADAPTER_CLASS_IDE, 255, 2, "atapi", "???", "5.00.2195.1", "atapi"},
    // "SYMC8xx" matches its row ignoring case and shows the row's name. "ImagePath" longer
    // than 260 bytes is not read: the default path holds the long version, cut to 29.
    {ADAPTER_CLASS_SCSI, 15, 3, "symc8XX", "LSI/Symbios", "5.00.2195.1 (lab build of the", "symc8XX"},
    // 20 characters match no row; the name is cut to 19 in the record, whole in the
    // adapter's name. A binary "ImagePath" is read like text.
    {ADAPTER_CLASS_SCSI, 255, 1, "LongNameDriverSvc20", "???", "5.00.2195.1 (lab build of the", "LongNameDriverSvc20x"},
    // Unlisted, and no service key: no driver file.
    {ADAPTER_CLASS_SCSI, 255, 1, "atapi2", "???", "", "atapi2"},
    // No buses; %SystemRoot% expanded to a file that does not exist: empty text.
    {ADAPTER_CLASS_IDE, 255, 0, "piixide", "Intel", "", "piixide"},
    // "initiator id 6" in lower case counts; \??\C:\... is not absolute, so looked for
    // below the Windows directory, where it is not.
    {ADAPTER_CLASS_SCSI, 6, 1, "Sym_u3", "LSI/Symbios", "", "Sym_u3"},
    // "ImagePath" names the built driver file on Wine's Z: drive.
    {ADAPTER_CLASS_SCSI, 255, 1, "adf6u160", "Adaptec", "5.00.2195.1", "adf6u160"},
};

void Fill(void* record, std::size_t size) { std::memset(record, kUntouched, size); }

bool Untouched(const uint8_t* bytes, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i) {
        if (bytes[i] != kUntouched) return false;
    }
    return true;
}

// A text field holds its text and a terminator inside its width.
void ExpectText(const char* field, std::size_t width, const char* text, const char* what)
{
    const void* end = std::memchr(field, 0, width);
    ASSERT_NE(end, nullptr) << what << " has no terminator inside its " << width << " bytes";
    EXPECT_STREQ(field, text) << what;
}

void ExpectLevel1(const AdapterInfo& info, uint32_t adapter)
{
    SCOPED_TRACE("adapter " + std::to_string(adapter));
    const ExpectedAdapter& expected = kExpected[adapter];
    EXPECT_EQ(info.adapterIndex, adapter);
    EXPECT_EQ(info.adapterClass, expected.adapterClass);
    EXPECT_EQ(info.initiatorId, expected.initiatorId);
    EXPECT_EQ(info.busCount, expected.busCount);
    ExpectText(info.driverName, sizeof info.driverName, expected.driverName, "driverName");
    ExpectText(info.vendorName, sizeof info.vendorName, expected.vendorName, "vendorName");
    ExpectText(info.driverVersion, sizeof info.driverVersion, expected.driverVersion, "driverVersion");
    // Plain SCSI and IDE ports have no RAID configuration.
    EXPECT_EQ(info.firmwareVersion[0], 0);
    EXPECT_EQ(info.memorySizeMB, 0u);
}

TEST(WinePorts, TheLibraryRunsOverTheRealHost)
{
    const char* description = std::getenv("VELDRANE_HOST");
    EXPECT_TRUE(description == nullptr || *description == 0) << "a host description is named: " << description;
}

TEST(WinePorts, EveryAdapterAtBothLevels)
{
    for (uint32_t level : {1u, 2u}) {
        for (uint32_t adapter = 0; adapter < kPorts; ++adapter) {
            SCOPED_TRACE("level " + std::to_string(level));
            AdapterInfo info;
            Fill(&info, sizeof info);
            ASSERT_EQ(ScsiGetAdapterInfo(adapter, level, &info), 0u) << "adapter " << adapter;
            ExpectLevel1(info, adapter);
            const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
            if (level == 1) {
                EXPECT_TRUE(Untouched(bytes, ADAPTER_INFO_LEVEL1_SIZE, sizeof info));
                continue;
            }
            // Level 2: the model code, and the whole driver name as the adapter's
            // name, zero-padded to the field's end.
            EXPECT_EQ(info.modelCode, 0u);
            ExpectText(info.adapterName, sizeof info.adapterName, kExpected[adapter].adapterName, "adapterName");
            const std::size_t length = std::strlen(info.adapterName);
            for (std::size_t i = length; i < sizeof info.adapterName; ++i) EXPECT_EQ(info.adapterName[i], 0) << i;
        }
    }
}

TEST(WinePorts, AllAdaptersFillOneRecordPerPortEvery120Bytes)
{
    constexpr uint32_t kRoom = kPorts + 2;
    uint8_t records[kRoom * ADAPTER_INFO_LEVEL1_SIZE];
    Fill(records, sizeof records);
    ASSERT_EQ(ScsiGetAllAdapters(reinterpret_cast<AdapterInfo*>(records), kRoom), 0u);
    for (uint32_t adapter = 0; adapter < kPorts; ++adapter) {
        AdapterInfo info;
        std::memcpy(&info, records + adapter * ADAPTER_INFO_LEVEL1_SIZE, ADAPTER_INFO_LEVEL1_SIZE);
        ExpectLevel1(info, adapter);
    }
    EXPECT_TRUE(Untouched(records, kPorts * ADAPTER_INFO_LEVEL1_SIZE, sizeof records));
}

TEST(WinePorts, PortsBehindTheGapAndBadLevelsWriteNothing)
{
    struct Case {
        uint32_t adapter;
        uint32_t level;
        uint32_t status;
    };
    const Case cases[] = {
        {kPorts, 1, ERROR_BAD_DEVICE},     // the key without "Driver"
        {kPorts + 1, 1, ERROR_BAD_DEVICE}, // a port key behind the gap
        {0, 0, SCSI_ERR_BAD_ARGUMENT},
        {0, 3, SCSI_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        AdapterInfo info;
        Fill(&info, sizeof info);
        EXPECT_EQ(ScsiGetAdapterInfo(c.adapter, c.level, &info), c.status) << c.adapter << " level " << c.level;
        EXPECT_TRUE(Untouched(reinterpret_cast<const uint8_t*>(&info), 0, sizeof info));
    }
}

TEST(WinePorts, AdapterNumbersByClass)
{
    struct Case {
        uint32_t adapterClass;
        uint32_t number;
        uint32_t mode;
        uint32_t status;
        uint32_t result;
    };
    // SCSI and IDE adapters are numbered by their port, whatever the class of the
    // ports before them; the reverse mapping wants the port's own class.
    const Case cases[] = {
        {ADAPTER_CLASS_SCSI, 1, 1, 0, 1},
        {ADAPTER_CLASS_IDE, 5, 1, 0, 5},
        {ADAPTER_CLASS_SCSI, 7, 1, 0, 7},
        {ADAPTER_CLASS_SCSI, 8, 1, ERROR_BAD_DEVICE, 77},
        {ADAPTER_CLASS_IDE, 1, 2, 0, 1},
        {ADAPTER_CLASS_SCSI, 6, 2, 0, 6},
        {ADAPTER_CLASS_SCSI, 1, 2, ERROR_BAD_DEVICE, 77},
        {ADAPTER_CLASS_AMI, 0, 1, ERROR_BAD_DEVICE, 77},
        {ADAPTER_CLASS_SCSI, 0, 3, ERROR_BAD_DEVICE, 77},
    };
    for (const Case& c : cases) {
        uint32_t result = 77;
        EXPECT_EQ(ScsiMapAdapter(c.adapterClass, c.number, &result, c.mode), c.status)
            << "class " << c.adapterClass << " number " << c.number << " mode " << c.mode;
        EXPECT_EQ(result, c.result) << "class " << c.adapterClass << " number " << c.number << " mode " << c.mode;
    }
}

} // namespace
