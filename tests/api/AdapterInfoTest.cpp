/*
 * Reads adapter records out of a simulated machine with three ports and checks each field and the
 * size of what was written. The caller's memory is filled with 0xA5 first, so a byte past the
 * record, or a single byte from a refused call, shows up as a changed pattern. A level 1 record
 * covers 120 bytes and a level 2 record 188, and the list of all adapters packs level 1 sized
 * records back to back. The three ports differ in what is known about their driver file, which
 * decides whether a version can be found.
 */
#include "api/Library.h"

#include "api/PublicNumber.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace veldrane {
namespace {

using testing::LibraryOver;
using testing::MachineFor;

// Position in "ports" is the adapter index: 0 has a service with an image path and a file, 1 has
// no service at all, and 2 has a service without an image path.
constexpr char kMachine[] = R"json({
  "windowsDirectory": "C:\\WINNT",
  "ports": [
    {"driver": "aic78xx", "initiatorId": 7, "buses": [{}, {}]},
    {"driver": "a_driver_name_of_24_chars", "buses": [{}]},
    {"driver": "atapi", "buses": [{}]}
  ],
  "services": {"aic78xx": {"imagePath": "\\SystemRoot\\System32\\drivers\\aic78xx.sys"}, "atapi": {}},
  "files": [{"path": "C:\\WINNT\\System32\\drivers\\aic78xx.sys", "fileVersion": "5.00.2195.1 built by: WinDDK (x86)"}]
})json";

// 200 bytes leave 12 to spare behind the 188 of a level 2 record, and the alignment lets the raw
// bytes be viewed as an AdapterInfo.
struct Guarded {
    alignas(8) uint8_t bytes[200];
    Guarded() { std::memset(bytes, 0xA5, sizeof bytes); }
    AdapterInfo* Info() { return reinterpret_cast<AdapterInfo*>(bytes); }
    bool UntouchedFrom(size_t offset) const
    {
        for (size_t i = offset; i < sizeof bytes; ++i) {
            if (bytes[i] != 0xA5) return false;
        }
        return true;
    }
};

TEST(AdapterInfo, LevelOneFillsExactly120Bytes)
{
    auto library = LibraryOver(MachineFor(kMachine));
    Guarded out;
    ASSERT_EQ(PublicNumber(library->GetAdapterInfo(0, 1, out.Info())), 0u);
    const AdapterInfo& info = *out.Info();
    EXPECT_EQ(info.adapterIndex, 0u);
    EXPECT_EQ(info.adapterClass, 4u);
    EXPECT_EQ(info.initiatorId, 7u);
    EXPECT_EQ(info.busCount, 2u);
    EXPECT_STREQ(info.driverName, "aic78xx");
    EXPECT_STREQ(info.vendorName, "Adaptec");
    // The text has 34 characters and the field keeps 29, so "(x86)" is lost and the blank before
    // it stays.
    EXPECT_EQ(std::string(info.driverVersion), std::string("5.00.2195.1 built by: WinDDK (x86)").substr(0, 29));
    EXPECT_STREQ(info.firmwareVersion, "");
    EXPECT_EQ(info.memorySizeMB, 0u);
    EXPECT_TRUE(out.UntouchedFrom(120));
}

TEST(AdapterInfo, LevelTwoAddsModelAndName)
{
    auto library = LibraryOver(MachineFor(kMachine));
    Guarded out;
    ASSERT_EQ(PublicNumber(library->GetAdapterInfo(1, 2, out.Info())), 0u);
    const AdapterInfo& info = *out.Info();
    EXPECT_EQ(info.adapterClass, 4u);
    // The port gives no initiatorId, and the record then says 255.
    EXPECT_EQ(info.initiatorId, 255u);
    EXPECT_STREQ(info.driverName, "a_driver_name_of_24"); // cut to 19 characters
    EXPECT_STREQ(info.vendorName, "???");
    EXPECT_EQ(info.driverVersion[0], 0); // no service key: the file is not located
    EXPECT_EQ(info.modelCode, 0u);
    EXPECT_STREQ(info.adapterName, "a_driver_name_of_24_chars");
    for (size_t i = std::strlen(info.adapterName); i < sizeof info.adapterName; ++i) EXPECT_EQ(info.adapterName[i], 0);
    EXPECT_TRUE(out.UntouchedFrom(188));
}

TEST(AdapterInfo, RefusalsWriteNothing)
{
    auto library = LibraryOver(MachineFor(kMachine));
    struct Row {
        // Adapter 3 is one past the last index. The low byte of 256 is 0, yet the call refuses it
        // instead of answering for adapter 0.
        uint32_t adapter, level, status;
    } rows[] = {{0, 0, 0x100016}, {0, 3, 0x100016}, {3, 1, 1200}, {256, 1, 1200}};
    for (const Row& row : rows) {
        Guarded out;
        EXPECT_EQ(PublicNumber(library->GetAdapterInfo(row.adapter, row.level, out.Info())), row.status) << row.adapter;
        EXPECT_TRUE(out.UntouchedFrom(0)) << row.adapter << " level " << row.level;
    }
    auto none = LibraryOver(MachineFor(R"({"ports": []})"));
    Guarded out;
    EXPECT_EQ(PublicNumber(none->GetAdapterInfo(0, 1, out.Info())), 2u);
    EXPECT_TRUE(out.UntouchedFrom(0));
}

TEST(AdapterInfo, IdeDriverWithoutImagePathLooksInTheDefaultPlace)
{
    auto machine = MachineFor(kMachine);
    auto library = LibraryOver(machine);
    Guarded out;
    ASSERT_EQ(PublicNumber(library->GetAdapterInfo(2, 1, out.Info())), 0u);
    EXPECT_STREQ(out.Info()->driverVersion, ""); // located, but the file is missing
    auto opens = testing::PathsOf(*machine, sim::Operation::Open);
    EXPECT_NE(std::find(opens.begin(), opens.end(), "C:\\WINNT\\System32\\drivers\\atapi.sys"), opens.end());
}

TEST(AllAdapters, RecordsLie120BytesApartAndStopAtTheAdapterCount)
{
    auto library = LibraryOver(MachineFor(kMachine));
    uint8_t bytes[120 * 5];
    std::memset(bytes, 0xA5, sizeof bytes);
    ASSERT_EQ(PublicNumber(library->GetAllAdapters(reinterpret_cast<AdapterInfo*>(bytes), 5)), 0u);
    for (uint32_t i = 0; i < 3; ++i) {
        // Copied out because the plain byte array promises no alignment for a uint32_t.
        uint32_t index = 0;
        std::memcpy(&index, bytes + 120 * i, 4);
        EXPECT_EQ(index, i);
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 120 * 2 + 16), "atapi");
    // Five records were asked for but three adapters exist, so everything from 3 * 120 = 360 on
    // keeps its pattern.
    for (size_t i = 360; i < sizeof bytes; ++i) ASSERT_EQ(bytes[i], 0xA5) << i;
    EXPECT_EQ(PublicNumber(library->GetAllAdapters(nullptr, 0)), 0u);
}

} // namespace
} // namespace veldrane
