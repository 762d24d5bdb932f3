// The whole inventory of the bundled lab machine, every record field, against
// a reviewed golden file. On a difference the test prints what it produced.
#include "api/Library.h"

#include "api/PublicNumber.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace veldrane {
namespace {

// Binary mode keeps line endings as stored, so the comparison is byte for byte. A path that cannot
// be opened gives an empty string, and the golden test then fails with the produced text as its
// message.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Built by appending: GCC 12's optimiser misreads `"literal" + std::string&&`
// as an overlapping copy (-Wrestrict).
std::string Field(const char* text, size_t width)
{
    std::string quoted = "\"";
    // Cut at the first zero or at width. The quotes keep trailing blanks visible in the golden
    // text.
    quoted.append(text, strnlen(text, width));
    quoted += '"';
    return quoted;
}

// Walks the library in a fixed order: adapters, devices, logical drives, then one line of drive
// letters per device. Failed calls are reported with EXPECT, since ASSERT returns without a value
// and does not compile in a function that returns a string.
std::string Inventory(Library& library)
{
    std::ostringstream out;
    char line[512];
    AdapterInfo adapters[16];
    uint32_t adapterCount = 0, deviceCount = 0;
    EXPECT_EQ(PublicNumber(library.CountAllUnits(&adapterCount, &deviceCount)), 0u);
    for (uint32_t a = 0; a < adapterCount; ++a) {
        AdapterInfo& i = adapters[a];
        EXPECT_EQ(PublicNumber(library.GetAdapterInfo(a, 2, &i)), 0u);
        // The strings made by Field live until the end of this statement, so their c_str pointers
        // stay valid while snprintf copies them into line.
        std::snprintf(line, sizeof line,
                      "adapter %u class=%u initiator=%u buses=%u driver=%s vendor=%s version=%s firmware=%s "
                      "memory=%u model=%u name=%s\n",
                      i.adapterIndex, i.adapterClass, i.initiatorId, i.busCount, Field(i.driverName, 20).c_str(),
                      Field(i.vendorName, 20).c_str(), Field(i.driverVersion, 30).c_str(),
                      Field(i.firmwareVersion, 30).c_str(), i.memorySizeMB, i.modelCode,
                      Field(i.adapterName, 64).c_str());
        out << line;
    }
    DeviceRecord devices[64];
    EXPECT_EQ(PublicNumber(library.GetAllDrives(devices, deviceCount)), 0u);
    for (uint32_t d = 0; d < deviceCount && d < 64; ++d) {
        const DeviceRecord& r = devices[d];
        std::snprintf(line, sizeof line,
                      "device %u:%u:%u type=%u vendorCode=%u revision=%s serial=%s id=%s sizeMB=%u volumes=0x%X "
                      "raid=0x%X state=%u\n",
                      r.adapter, r.channel, r.target, r.deviceType, r.vendorCode, Field(r.revision, 10).c_str(),
                      Field(r.serialNumber, 20).c_str(), Field(r.inquiryId, 40).c_str(), r.sizeMB, r.volumeMask,
                      r.raidLevel, r.memberState);
        out << line;
    }
    uint32_t logicalCount = 0;
    EXPECT_EQ(PublicNumber(library.CountLogicalDrives(&logicalCount)), 0u);
    for (uint32_t k = 0; k < logicalCount; ++k) {
        LogicalDriveInfo info;
        EXPECT_EQ(PublicNumber(library.GetLogDriveInfo(k, &info)), 0u);
        std::snprintf(line, sizeof line, "logical %u:%u:%u raid=0x%X state=%u blocks=%u members=%u\n", info.adapter,
                      info.channel, info.target, info.raidLevel, info.state, info.sizeBlocks, info.memberCount);
        out << line;
    }
    char mask[64];
    for (uint32_t d = 0; d < deviceCount && d < 64; ++d) {
        const DeviceRecord& r = devices[d];
        // GetDrivesMask gives the mask for one device address, and DecodeDriveMask turns it into
        // the text printed between the quotes.
        static_cast<void>(DecodeDriveMask(library.GetDrivesMask(r.adapter, r.channel, r.target), mask, sizeof mask));
        std::snprintf(line, sizeof line, "letters %u:%u:%u \"%s\"\n", r.adapter, r.channel, r.target, mask);
        out << line;
    }
    return out.str();
}

TEST(GoldenInventory, LabMachine)
{
    std::string error;
    auto machine = sim::Machine::FromFile(std::string(VELDRANE_EXAMPLES_DIR) + "/lab.json", &error);
    // A machine that failed to load ends the test here with the loader's message, before a Library
    // is put over it.
    ASSERT_TRUE(machine) << error;
    auto library = testing::LibraryOver(machine);
    const std::string produced = Inventory(*library);
    const std::string golden = ReadFile(std::string(VELDRANE_TEST_DATA_DIR) + "/golden/lab-inventory.txt");
    // Field order, spacing and number formats in Inventory are part of what is compared, so
    // changing them needs a matching change in the golden file.
    EXPECT_EQ(produced, golden) << "produced:\n" << produced;
}

} // namespace
} // namespace veldrane
