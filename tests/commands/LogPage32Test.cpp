/*
 * Reads and writes the 600 bytes of log page 32h through the library and checks the commands sent,
 * the status and the bytes moved. The value travels as three parameters of 200 bytes, one LOG
 * SENSE or LOG SELECT for each. Page32, WithPage and Disk build the simulated drive as JSON text,
 * and its revision selects the capability flags that let the library go ahead, refuse, or first
 * ask which pages exist. The command checks read the machine's running log, so they have to come
 * before any further call that would add to it.
 */
#include "DriveFixture.h"
#include "api/PublicNumber.h"
#include "support/Hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using testing::Commands;
using testing::DeviceCommands;
using testing::Hex;
using testing::kInquiry;
using testing::kSupportedPages;
using testing::OnePort;
using testing::RequestsOf;

// 72h is page 32h with 40h, the cumulative values, on top; bytes 5 and 6 name the first parameter
// wanted. The length D0h is 208: 4 bytes of page header, 4 of parameter header and 200 of value.
constexpr char kParameter0[] = "4D 00 72 00 00 00 00 00 D0 00";
constexpr char kParameter1[] = "4D 00 72 00 00 00 01 00 D0 00";
constexpr char kParameter2[] = "4D 00 72 00 00 00 02 00 D0 00";
// All three writes send this same block, because the parameter number travels in the data and not
// in the command. Bit 01h in byte 1 asks the drive to save the values.
constexpr char kSelect[] = "4C 01 40 00 00 00 00 00 D0 00";
// Fills destinations beforehand, so that bytes the library left alone can be told from bytes it
// wrote.
constexpr uint8_t kGuard = 0xA5;

// The byte at offset i of the page's 600 bytes as described.
uint8_t Described(std::size_t i) { return static_cast<uint8_t>(i * 7 + 3); }

// Page 32h with `parameters` parameters of 200 bytes, holding Described().
// Laid out at its full size (growing a vector leads GCC 12 optimised builds to
// false out-of-bounds warnings).
std::string Page32(std::size_t parameters)
{
    // Each parameter takes a 4-byte header and 200 bytes of value. Three make 612, or 0264h,
    // stored high byte first and not counting the page's own 4-byte header.
    const std::size_t length = parameters * 204;
    std::vector<uint8_t> page(4 + length, 0);
    page[0] = 0x32;
    page[2] = static_cast<uint8_t>(length >> 8);
    page[3] = static_cast<uint8_t>(length);
    for (std::size_t n = 0; n < parameters; ++n) {
        uint8_t* parameter = page.data() + 4 + n * 204;
        parameter[1] = static_cast<uint8_t>(n);
        parameter[2] = 0x01;
        parameter[3] = 0xC8;
        for (std::size_t i = 0; i < 200; ++i) parameter[4 + i] = Described(n * 200 + i);
    }
    return Hex(page);
}

// Target 4 with the revision and the further fields. Revision 8C32 carries
// flag 0100h, D80J 0200h, 8762 neither; A001 is in no table (0205h).
std::string Disk(const char* revision, const std::string& fields)
{
    std::string disk = R"({"target": 4, "type": "disk", "vendor": "ACME", "product": "DISK", "revision": ")";
    disk += revision;
    disk += "\"";
    // An empty `fields` must add no comma, or the object would end in one and no longer be valid
    // JSON.
    if (!fields.empty()) {
        disk += ", ";
        disk += fields;
    }
    disk += "}";
    return disk;
}

// `more` goes inside the logPages object, behind page 32h, so it must start with a comma. Fields
// that belong to the disk itself do not go here.
std::string WithPage(std::size_t parameters, const char* more = "")
{
    std::string fields = R"("logPages": {"0x32": ")";
    fields += Page32(parameters);
    fields += "\"";
    fields += more;
    fields += "}";
    return fields;
}

std::vector<uint8_t> DescribedBytes()
{
    std::vector<uint8_t> bytes(600);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = Described(i);
    return bytes;
}

// Flag 0100h goes straight to the parameters, flag 0200h refuses with 55555 after the INQUIRY, and
// with neither the supported pages list decides. An unidentified drive gets 0205h, which contains
// 0200h, so it is refused even though this one has the page.
TEST(LogPage32Read, ThePageCheckThenThreeParameters)
{
    const std::string withPage = WithPage(3);
    struct Row {
        const char* what;
        std::string disk;
        uint32_t status;
        Commands commands;
    } rows[] = {
        {"flag 0100h", Disk("8C32", withPage), 0, {kInquiry, kParameter0, kParameter1, kParameter2}},
        {"neither flag, listed with 00h 2Fh 32h",
         Disk("8762", WithPage(3, R"(, "0x00": "00 00 00 03 00 2F 32")")),
         0,
         {kInquiry, kSupportedPages, kParameter0, kParameter1, kParameter2}},
        {"neither flag, not listed", Disk("8762", ""), 55555, {kInquiry, kSupportedPages}},
        {"flag 0200h", Disk("D80J", withPage), 55555, {kInquiry}},
        {"not identified (0205h)", Disk("A001", withPage), 55555, {kInquiry}},
        {"the list refused",
         Disk("8762", R"("faults": [{"opcode": "0x4D", "sense": {"key": 5, "asc": 32}}])"),
         2,
         {kInquiry, kSupportedPages}},
        {"INQUIRY answered BUSY", Disk("8C32", R"("faults": [{"opcode": "0x12", "busy": true}])"), 8, {kInquiry}},
        {"the second parameter missing", Disk("8C32", WithPage(1)), 2, {kInquiry, kParameter0, kParameter1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OnePort drives(row.disk);
        std::vector<uint8_t> destination(600, kGuard);
        EXPECT_EQ(PublicNumber(drives.library->ReadLogPage32h(0, 0, 4, destination.data(), 600)), row.status);
        EXPECT_EQ(DeviceCommands(*drives.machine), row.commands);
        if (row.status == 0) {
            EXPECT_EQ(Hex(destination), Hex(DescribedBytes()));
        } else {
            // A failure leaves the caller's memory as it was, even when parameter 0 has already
            // arrived and parameter 1 is missing.
            EXPECT_EQ(destination, std::vector<uint8_t>(600, kGuard));
        }
    }
}

TEST(LogPage32Read, CopiesAsMuchAsAskedUpTo600)
{
    OnePort drives(Disk("8C32", WithPage(3)));
    const std::vector<uint8_t> page = DescribedBytes();
    for (uint32_t length : {16u, 600u, 1000u}) {
        std::vector<uint8_t> destination(1000, kGuard);
        EXPECT_EQ(PublicNumber(drives.library->ReadLogPage32h(0, 0, 4, destination.data(), length)), 0u) << length;
        // A request for 1000 bytes gets 600, and the 400 behind them must still hold the guard
        // value.
        const std::size_t copied = std::min<std::size_t>(length, 600);
        EXPECT_EQ(Hex(destination.data(), copied), Hex(page.data(), copied)) << length;
        EXPECT_EQ(std::vector<uint8_t>(destination.begin() + copied, destination.end()),
                  std::vector<uint8_t>(1000 - copied, kGuard))
            << length;
    }
    drives.machine->ClearLog();
    // A null destination with a length is refused before the INQUIRY. With length zero it is
    // accepted, and the drive still gets the full sequence of commands.
    EXPECT_EQ(PublicNumber(drives.library->ReadLogPage32h(0, 0, 4, nullptr, 5)), 0x100016u);
    EXPECT_EQ(DeviceCommands(*drives.machine), Commands{});
    EXPECT_EQ(PublicNumber(drives.library->ReadLogPage32h(0, 0, 4, nullptr, 0)), 0u);
    EXPECT_EQ(DeviceCommands(*drives.machine), (Commands{kInquiry, kParameter0, kParameter1, kParameter2}));
}

// The parameter lists of the LOG SELECTs, from the data out of each
// pass-through (behind its 160-byte header).
std::vector<std::string> ParameterLists(const sim::Machine& machine)
{
    std::vector<std::string> lists;
    for (const sim::Request& request : RequestsOf(machine, sim::Operation::Control)) {
        // The test for an empty command has to stand before the look at its first byte.
        if (request.code != testing::kPassThrough || request.command.empty() || request.command[0] != 0x4C) continue;
        // This cannot be an ASSERT, which needs a function returning void. The size test that
        // follows keeps the subtraction from wrapping on a short input.
        EXPECT_EQ(request.input.size(), 160u + 208u);
        if (request.input.size() > 160) lists.push_back(Hex(request.input.data() + 160, request.input.size() - 160));
    }
    return lists;
}

// One parameter list: page 32h of one parameter n, then its 200 bytes.
std::string ParameterList(uint8_t n, const std::vector<uint8_t>& value)
{
    std::vector<uint8_t> list(8 + value.size(), 0);
    // CCh is 204, the parameter header plus 200 bytes, and C8h is 200. Both are fixed, so `value`
    // must hold exactly 200 bytes.
    const uint8_t header[] = {0x32, 0x00, 0x00, 0xCC, 0x00, n, 0x01, 0xC8};
    std::copy(header, header + 8, list.begin());
    std::copy(value.begin(), value.end(), list.begin() + 8);
    return Hex(list);
}

// Positions past the end of `bytes` read as zero, which is the padding expected of a short write.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t count)
{
    std::vector<uint8_t> slice(count, 0);
    for (std::size_t i = 0; i < count && from + i < bytes.size(); ++i) slice[i] = bytes[from + i];
    return slice;
}

TEST(LogPage32Write, ThreeParametersFilledFromTheSource)
{
    std::vector<uint8_t> source(1000);
    // The values run from FFh down to 05h and are never zero, so source bytes cannot pass for
    // padding.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(0xFF - i % 251);
    for (uint32_t count : {250u, 1000u}) {
        SCOPED_TRACE(count);
        OnePort drives(Disk("8C32", WithPage(3)));
        EXPECT_EQ(PublicNumber(drives.library->WriteLogPage32h(0, 0, 4, source.data(), count)), 0u);
        EXPECT_EQ(DeviceCommands(*drives.machine), (Commands{kInquiry, kSelect, kSelect, kSelect}));
        // With 250 bytes parameter 1 carries 50 from the source and 150 zeros, and parameter 2 is
        // all zeros. With 1000 the bytes from 600 on are dropped.
        const std::vector<uint8_t> written = Slice(source, 0, count < 600 ? count : 600);
        EXPECT_EQ(ParameterLists(*drives.machine),
                  (std::vector<std::string>{ParameterList(0, Slice(written, 0, 200)),
                                            ParameterList(1, Slice(written, 200, 200)),
                                            ParameterList(2, Slice(written, 400, 200))}));
        std::vector<uint8_t> page(600, kGuard);
        ASSERT_EQ(PublicNumber(drives.library->ReadLogPage32h(0, 0, 4, page.data(), 600)), 0u);
        EXPECT_EQ(Hex(page), Hex(Slice(written, 0, 600)));
    }
}

TEST(LogPage32Write, RefusalsAndAFailureHalfWay)
{
    const std::vector<uint8_t> source(600, 0x5A);
    {
        OnePort drives(Disk("8C32", WithPage(3)));
        EXPECT_EQ(PublicNumber(drives.library->WriteLogPage32h(0, 0, 4, nullptr, 1)), 0x100016u);
        EXPECT_EQ(DeviceCommands(*drives.machine), Commands{});
    }
    {
        OnePort drives(Disk("D80J", WithPage(3)));
        EXPECT_EQ(PublicNumber(drives.library->WriteLogPage32h(0, 0, 4, source.data(), 600)), 55555u);
        EXPECT_EQ(DeviceCommands(*drives.machine), Commands{kInquiry});
    }
    {
        // A page of two parameters refuses the third; the first two stay written.
        OnePort drives(Disk("8C32", WithPage(2)));
        EXPECT_EQ(PublicNumber(drives.library->WriteLogPage32h(0, 0, 4, source.data(), 600)), 2u);
        EXPECT_EQ(DeviceCommands(*drives.machine), (Commands{kInquiry, kSelect, kSelect, kSelect}));
        // Reads both parameters in one command, 019Ch or 412 bytes: 4 + 2 * 204. ReadLogPage32h
        // would not do here, as it asks for three parameters and hands back nothing when one is
        // missing.
        const uint8_t sense[] = {0x4D, 0x00, 0x72, 0x00, 0x00, 0x00, 0x00, 0x01, 0x9C, 0x00};
        std::vector<uint8_t> page(412, 0);
        ASSERT_EQ(PublicNumber(drives.library->IssueDeviceCmd(0, 0, 4, sense, sizeof sense, page.data(), 412)), 0u);
        const std::vector<uint8_t> value(200, 0x5A);
        // Hex writes three characters a byte, so substr(12) drops the 4-byte page header and
        // leaves the parameter's own header and value. The second parameter starts at 4 + 204 =
        // 208.
        EXPECT_EQ(Hex(page.data() + 4, 204), ParameterList(0, value).substr(12));
        EXPECT_EQ(Hex(page.data() + 208, 204), ParameterList(1, value).substr(12));
    }
}

} // namespace
} // namespace veldrane
