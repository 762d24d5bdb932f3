// Clock, memory, directories, environment, libraries and bus addresses of the
// simulated machine, its request log and the file it writes it to, and how the
// library chooses its host.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api/HostSelection.h"
#include "common/Status.h"
#include "host/BusAddresses.h"
#include "host/NullHost.h"
#if defined(__linux__)
#include "host/linux/LinuxHost.h"
#endif
#include "sim/DeviceTestCalls.h"
#include "sim/Machine.h"
#include "sim/RequestText.h"
#if defined(_WIN32)
#include "host/Win32Host.h"
#endif
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using ::veldrane::testing::MachineFor;
using ::veldrane::testing::RequestsOf;

// The lines of a text file, each read up to a bounded length.
std::vector<std::string> LinesOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    // A line longer than 1023 characters makes getline fail and ends the loop, so expected log
    // lines must stay below that.
    char line[1024];
    while (file.getline(line, sizeof line)) lines.emplace_back(line);
    // A file that cannot be opened gives an empty list, which a comparison with the expected lines
    // then reports.
    return lines;
}

// The start value lies 1296 ms below 2^32, so the test can reach the wrap of the 32-bit tick count
// in a few steps.
TEST(Clock, StartsFromTheDescriptionAndMovesOnlyWhenTold)
{
    auto machine = MachineFor(R"({"clock": {"wallSeconds": 1000000, "tickMilliseconds": 4294966000}})");
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->TickCount(), 4294966000u);
    EXPECT_EQ(machine->WallSeconds(), 1000000u);
    // Sleep advances the simulated clock by its argument. The 999 ms are carried over, so the
    // single millisecond added next completes a second of wall time.
    machine->Sleep(999);
    EXPECT_EQ(machine->TickCount(), 4294966999u);
    EXPECT_EQ(machine->WallSeconds(), 1000000u) << "not a whole second yet";
    machine->AdvanceMilliseconds(1);
    EXPECT_EQ(machine->TickCount(), 4294967000u);
    EXPECT_EQ(machine->WallSeconds(), 1000001u);
    machine->AdvanceSeconds(120);
    // 4294967000 + 120000 is 4295087000, and less 2^32 (4294967296) that leaves 119704. The wall
    // clock does not wrap with it.
    EXPECT_EQ(machine->TickCount(), 119704u) << "the tick count wraps";
    EXPECT_EQ(machine->WallSeconds(), 1000121u);

    // The advances made by the test itself are not logged as sleeps; the one entry is the Sleep
    // call, with its duration.
    std::vector<Request> sleeps = RequestsOf(*machine, Operation::Sleep);
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(sleeps[0].milliseconds, 999u);
}

// The page count is the memory size divided by the page size: 8192 MB in pages of 4194304 bytes
// gives 2048. The empty description shows the defaults, 256 MB in pages of 4096 bytes.
TEST(Memory, TotalAndPages)
{
    struct Row {
        const char* json;
        // The sizes need 64 bits, since 4096 MB is already 2^32. The ull suffix in the rows keeps
        // the shift from overflowing an int.
        uint64_t bytes;
        uint32_t pageSize;
        uint32_t pages;
    } rows[] = {
        {"{}", 256ull << 20, 4096, 65536},
        {R"({"memory": {"totalMB": 4096, "pageSize": 4096}})", 4096ull << 20, 4096, 1048576},
        {R"({"memory": {"totalMB": 8192, "pageSize": 4194304}})", 8192ull << 20, 4194304, 2048},
    };
    for (const Row& row : rows) {
        auto machine = MachineFor(row.json);
        ASSERT_TRUE(machine) << row.json;
        EXPECT_EQ(machine->PhysicalMemoryBytes(), row.bytes) << row.json;
        // Both start at zero, a value no row expects, so a call that returned kOk without filling
        // them would fail the comparisons.
        uint32_t pageSize = 0;
        uint32_t pages = 0;
        EXPECT_EQ(machine->PageInformation(&pageSize, &pages), status::kOk);
        EXPECT_EQ(pageSize, row.pageSize) << row.json;
        EXPECT_EQ(pages, row.pages) << row.json;
    }
}

// On success the result is the length without the terminator; when the buffer is too small it is
// the size needed with the terminator. A caller tells the two apart by comparing the result with
// the size it passed.
TEST(Directories, AnsweredLikeTheHost)
{
    auto machine = MachineFor(R"({"windowsDirectory": "D:\\WINDOWS"})");
    ASSERT_TRUE(machine);
    char buffer[64];
    EXPECT_EQ(machine->WindowsDirectory(buffer, sizeof buffer), 10u);
    EXPECT_STREQ(buffer, "D:\\WINDOWS");
    EXPECT_EQ(machine->SystemDirectory(buffer, sizeof buffer), 19u);
    EXPECT_STREQ(buffer, "D:\\WINDOWS\\system32");
    // The path has 19 characters, so 19 bytes leave no place for the terminator and the answer is
    // 20 rather than 19.
    EXPECT_EQ(machine->SystemDirectory(buffer, 19), 20u) << "the room needed, terminator included";
    // A null buffer of size zero is the way to ask for the size before allocating.
    EXPECT_EQ(machine->SystemDirectory(nullptr, 0), 20u);
}

// Names between percent signs match without regard to case. A reference to an unknown name stays
// as written, percent signs included, while a known variable with an empty value vanishes from the
// text. A lone percent sign and an empty pair are kept.
TEST(Environment, ExpandsReferences)
{
    auto machine = MachineFor(R"({"environment": {"SystemRoot": "C:\\WINNT", "Empty": ""}})");
    ASSERT_TRUE(machine);
    struct Row {
        const char* text;
        const char* expanded;
    } rows[] = {
        {"\\SystemRoot\\x.sys", "\\SystemRoot\\x.sys"},
        {"%SystemRoot%\\System32\\x.sys", "C:\\WINNT\\System32\\x.sys"},
        {"%SYSTEMROOT%%systemroot%", "C:\\WINNTC:\\WINNT"},
        {"%Unknown%\\x", "%Unknown%\\x"},
        {"a%Empty%b", "ab"},
        {"50%", "50%"},
        {"%%", "%%"},
        {"", ""},
    };
    for (const Row& row : rows) {
        char buffer[260];
        uint32_t needed = machine->ExpandEnvironment(row.text, buffer, sizeof buffer);
        // Unlike the directory calls, the result counts the terminator even on success, so the
        // empty text needs 1.
        EXPECT_EQ(needed, std::string(row.expanded).size() + 1) << row.text;
        EXPECT_STREQ(buffer, row.expanded) << row.text;
    }
    // Filled with a marker so that a partial write into the small buffer would be seen.
    char small[4] = {'x', 'x', 'x', 'x'};
    // C:\WINNT has 8 characters, 9 with the terminator, and the buffer has 4.
    EXPECT_EQ(machine->ExpandEnvironment("%SystemRoot%", small, sizeof small), 9u);
    EXPECT_EQ(small[0], 'x') << "nothing written without room for all";
    // A null text gives 0, which cannot be mistaken for a size because even an empty text needs 1.
    EXPECT_EQ(machine->ExpandEnvironment(nullptr, small, sizeof small), 0u);
}

// Without an environment in the description, SystemRoot and windir both take the described Windows
// directory rather than a fixed path.
TEST(Environment, DefaultsToTheWindowsDirectory)
{
    auto machine = MachineFor(R"({"windowsDirectory": "E:\\W"})");
    ASSERT_TRUE(machine);
    char buffer[64];
    machine->ExpandEnvironment("%SystemRoot%|%windir%", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "E:\\W|E:\\W");
}

TEST(Libraries, NoneCanBeLoaded)
{
    auto machine = MachineFor("{}");
    ASSERT_TRUE(machine);
    // Starts nonzero so that the check below proves the failed call itself cleared the handle.
    Machine::Handle library = 1;
    EXPECT_EQ(machine->OpenLibrary("AfaApi.dll", &library), status::kModNotFound);
    EXPECT_EQ(library, 0u);
    // The refused load is still logged with the name asked for, so a test can see which library
    // was looked for.
    std::vector<Request> loads = RequestsOf(*machine, Operation::LibraryLoad);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].path, "AfaApi.dll");
}

// A bus address has 32 bits even where pointers have 64, so the machine must remember which buffer
// each address stands for and be able to turn it back into the full pointer.
TEST(BusAddresses, RoundTripWithoutTruncation)
{
    auto machine = MachineFor("{}");
    ASSERT_TRUE(machine);
    // Two buffers alive at the same time, so their addresses have to differ.
    std::vector<uint8_t> first(256);
    std::vector<uint8_t> second(256);
    uint32_t a = machine->ToBusAddress(first.data());
    uint32_t b = machine->ToBusAddress(second.data());
    // Zero is kept for the null pointer, as the last check shows, so a real buffer must not
    // receive it.
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(machine->ToBusAddress(first.data()), a) << "stable";
    EXPECT_EQ(machine->FromBusAddress(a), first.data());
    EXPECT_EQ(machine->FromBusAddress(b), second.data());
    // Offsets carry over unchanged: code may add to a bus address and still reach the matching
    // byte of the buffer.
    EXPECT_EQ(machine->FromBusAddress(a + 96), first.data() + 96) << "an address inside the buffer";
    // On a 32-bit build the bus address is the pointer value itself. The refusal of an unknown
    // address is therefore checked on the wider build alone.
    if (sizeof(void*) == 4) {
        EXPECT_EQ(a, static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(first.data())));
    } else {
        EXPECT_EQ(machine->FromBusAddress(0x00001000), nullptr) << "never handed out";
    }
    EXPECT_EQ(machine->ToBusAddress(nullptr), 0u);
}

TEST(BusAddresses, AnAreaStaysInsideWhatWasHandedOut)
{
    // A 32 KiB data area: wherever the allocator put it, the whole of it
    // resolves from its address, on a 32-bit build (the pointer itself, with
    // any low bits) as in a 64-bit one (a window of its own); nothing beyond
    // the window, and no address never handed out.
    BusAddresses addresses;
    // Two areas of this size would fill 65536 bytes, which is why the later check can start at
    // 0x8000 and step past the end by one byte.
    std::vector<uint8_t> area(32768);
    const uint32_t address = addresses.ToBus(area.data());
    ASSERT_NE(address, 0u);
    EXPECT_EQ(addresses.FromBus(address, 32768), area.data());
    // The length is reduced by the same 100 bytes, so the range ends exactly where the area does.
    EXPECT_EQ(addresses.FromBus(address + 100, 32768 - 100), area.data() + 100);
    EXPECT_EQ(addresses.FromBus(address, BusAddresses::kWindow + 1), nullptr) << "beyond its window";
    // Offset and length count together: 0x8000 + 0x8001 reaches 65537 bytes from the start,
    // although the length alone would fit.
    EXPECT_EQ(addresses.FromBus(address + 0x8000, 0x8001), nullptr) << "ends beyond its window";
    EXPECT_EQ(addresses.FromBus(0x00001000, 16), nullptr) << "never handed out";
    // 0xFFFFF000 + 0x2000 is 0x100001000, which in 32 bits becomes 0x1000. A bounds check made on
    // the wrapped sum would see an end below the start.
    EXPECT_EQ(addresses.FromBus(0xFFFFF000u, 0x2000), nullptr) << "never handed out, and wraps past 4 GiB";
}

TEST(Log, KeepsEveryRequestUntilCleared)
{
    auto machine = MachineFor("{}");
    ASSERT_TRUE(machine);
    // The outcome does not matter to the caller here; the request is made for the entry it leaves
    // in the log.
    static_cast<void>(machine->FindFile("C:\\a"));
    Machine::Key key = 0;
    static_cast<void>(machine->RegistryOpenKey(0, "SYSTEM\\DISK", &key));
    std::vector<Request> log = machine->Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_STREQ(OperationName(log[0].operation), "find");
    EXPECT_EQ(log[0].path, "C:\\a");
    // A failed request is logged too, and its entry holds the status as a plain number.
    EXPECT_EQ(log[0].result, status::kFileNotFound.Number());
    EXPECT_STREQ(OperationName(log[1].operation), "registry-open");
    EXPECT_EQ(log[1].path, "SYSTEM\\DISK");
    machine->ClearLog();
    EXPECT_TRUE(machine->Log().empty());
}

// Four threads use one machine at once. Lost or doubled log entries, leaked handles or lost clock
// updates would show in the exact totals at the end.
TEST(Log, RequestsFromSeveralThreads)
{
    auto machine = MachineFor(R"({"ports": [{"driver": "aic78xx", "buses": [{}]}]})");
    ASSERT_TRUE(machine);
    constexpr int kThreads = 4;
    constexpr int kRounds = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&machine] {
            for (int i = 0; i < kRounds; ++i) {
                Machine::Handle handle = 0;
                uint8_t out[64];
                uint32_t returned = 0;
                // A failed open has no handle to close, so the round is skipped. The log would
                // then be short of its expected size and the test would fail.
                if (!machine->OpenPath("\\\\.\\SCSI0:", 0, 3, kOpenExisting, &handle, nullptr).Ok()) continue;
                // The result is ignored because what counts is that the request is logged among
                // those of the other threads.
                static_cast<void>(machine->Control(handle, 0x4100C, nullptr, 0, out, sizeof out, &returned));
                static_cast<void>(machine->ClosePath(handle));
                machine->Sleep(1);
            }
        });
    }
    // The threads hold the machine by reference, so they must all have ended before the totals are
    // read and before it is destroyed.
    for (std::thread& thread : threads) thread.join();
    // Each round makes four requests: open, control, close and sleep. That is 4 * 100 * 4 = 1600
    // entries, which must fit within the default log limit.
    EXPECT_EQ(machine->Log().size(), static_cast<size_t>(kThreads * kRounds * 4));
    EXPECT_EQ(RequestsOf(*machine, Operation::Control).size(), static_cast<size_t>(kThreads * kRounds));
    EXPECT_EQ(machine->OpenHandleCount(), 0u);
    // A machine without a described clock starts at 600000 ms. The 400 sleeps of 1 ms add up even
    // when they come from different threads at once.
    EXPECT_EQ(machine->TickCount(), 600000u + kThreads * kRounds);
}

// The lines are the documented format (docs/host-description.md); the CRC of
// the ASCII digits 1 to 9 is CRC-32's check value CBF43926h.
TEST(Log, WrittenToTheRequestLogFileAsRequestsAreMade)
{
    auto machine = MachineFor(R"({"ports": [{"buses": [{"devices": [{"target": 0, "type": "disk",
                                   "capacityBlocks": 1000}]}]}]})");
    ASSERT_TRUE(machine);
    const std::string path = ::testing::TempDir() + "sim-request-log.txt";
    // Leaves old content in the file, to show that WriteLogTo starts it afresh. The stream is a
    // temporary, so the line is written and the file closed before the next statement.
    std::ofstream(path) << "a line of an earlier run\n";
    std::string error;
    // Called before the first request, so the open below is part of the file.
    ASSERT_TRUE(machine->WriteLogTo(path, &error)) << error;

    Machine::Handle handle = 0;
    ASSERT_EQ(machine->OpenPath("\\\\.\\SCSI0:", kGenericRead | kGenericWrite, kShareRead | kShareWrite, kOpenExisting,
                                &handle, nullptr),
              status::kOk);
    const std::string digits = "123456789";
    testing::ByteVector writeBuffer =
        testing::PassThroughBlock({.cdb = {0x3B, 0x02, 0, 0, 0, 0, 0, 0, 9, 0}, .dataIn = 0, .length = 9});
    // Pads the block so that the nine data bytes begin at offset 64 and follow it in the same
    // input buffer.
    writeBuffer.resize(64);
    writeBuffer.insert(writeBuffer.end(), digits.begin(), digits.end());
    const testing::ByteVector inquiry = testing::PassThroughBlock({.cdb = {0x12, 0, 0, 0, 36, 0}, .length = 36});
    // A dataIn of 2 means no transfer, 0 means data to the device, and the default used by the
    // inquiry means data from it. The log shows these as none, out and in.
    const testing::ByteVector testUnitReady = testing::PassThroughBlock({.cdb = {0, 0, 0, 0, 0, 0}, .dataIn = 2});
    for (const testing::ByteVector& in : {writeBuffer, inquiry, testUnitReady}) {
        uint8_t out[100];
        uint32_t returned = 0;
        EXPECT_EQ(
            machine->Control(handle, 0x4D004, in.data(), static_cast<uint32_t>(in.size()), out, sizeof out, &returned),
            status::kOk);
    }
    EXPECT_EQ(machine->ClosePath(handle), status::kOk);

    // The file is read while the machine still exists, so lines must reach it without waiting for
    // the machine to be destroyed. Access 0xC0000000 is generic read (0x80000000) with generic
    // write (0x40000000), and share 0x3 joins read and write. Of the three commands, the one
    // sending data has a checksum; the one without data has no transfer field.
    EXPECT_EQ(LinesOf(path),
              (std::vector<std::string>{
                  R"(open path="\\.\SCSI0:" access=0xC0000000 share=0x3 disposition=3 result=0)",
                  R"(control path="\\.\SCSI0:" code=0x4D004 cdb=[3B 02 00 00 00 00 00 00 09 00] direction=out )"
                  R"(transfer=9 data-crc32=CBF43926 result=0)",
                  R"(control path="\\.\SCSI0:" code=0x4D004 cdb=[12 00 00 00 24 00] direction=in transfer=36 result=0)",
                  R"(control path="\\.\SCSI0:" code=0x4D004 cdb=[00 00 00 00 00 00] direction=none result=0)",
                  R"(close path="\\.\SCSI0:" result=0)",
              }))
        << "written while the machine runs, the earlier content gone";
    std::remove(path.c_str());
}

// The log in memory keeps the latest requests up to its limit and counts the
// ones it let go, so a long run stays in flat memory; the file still gets
// every request.
TEST(Log, KeepsTheLatestRequestsUpToItsLimit)
{
    auto machine = MachineFor("{}");
    ASSERT_TRUE(machine);
    const std::string path = ::testing::TempDir() + "sim-request-log-limit.txt";
    std::string error;
    ASSERT_TRUE(machine->WriteLogTo(path, &error)) << error;
    machine->KeepRequests(3);
    // Each sleep has its own duration, so the durations tell which requests were kept: of 1 to 5,
    // the log holds 3, 4 and 5, and the first two count as dropped.
    for (uint32_t ms = 1; ms <= 5; ++ms) machine->Sleep(ms);
    std::vector<Request> log = machine->Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].milliseconds, 3u);
    EXPECT_EQ(log[2].milliseconds, 5u);
    EXPECT_EQ(machine->DroppedRequests(), 2u);

    // Clearing empties the log and also restarts the count of dropped requests.
    machine->ClearLog();
    EXPECT_EQ(machine->DroppedRequests(), 0u);
    // A limit of zero keeps nothing in memory, and each request made from here on counts as
    // dropped.
    machine->KeepRequests(0);
    for (int i = 0; i < 100000; ++i) machine->Sleep(1);
    EXPECT_TRUE(machine->Log().empty());
    EXPECT_EQ(machine->DroppedRequests(), 100000u);
    // The 5 sleeps from before and the 100000 after: neither the limit nor ClearLog takes lines
    // out of the file.
    EXPECT_EQ(LinesOf(path).size(), 100005u);
    std::remove(path.c_str());

    // By default a machine keeps far more than a test sends, and no more.
    auto fresh = MachineFor("{}");
    // Ten requests over the default limit must leave the log exactly full and ten counted as
    // dropped.
    for (size_t i = 0; i < kDefaultLogLimit + 10; ++i) fresh->Sleep(1);
    EXPECT_EQ(fresh->Log().size(), kDefaultLogLimit);
    EXPECT_EQ(fresh->DroppedRequests(), 10u);
}

// A NullHost answers with the status it was built with. The selection tests below meet both:
// kFileNotFound when no host is wanted, and kInvalidData when a description was refused.
TEST(HostSelection, NullHostsAnswerTheirRefusal)
{
    for (Status refusal : {status::kFileNotFound, status::kInvalidData}) {
        NullHost host(refusal);
        // The key, like the handle below, starts at 1 so that a refusal which left the caller's
        // value in place would be noticed.
        RegistryKey key = 1;
        EXPECT_EQ(host.RegistryOpenKey(0, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0", &key), refusal);
        EXPECT_EQ(key, 0u);
        HostHandle handle = 1;
        EXPECT_EQ(host.OpenPath("\\\\.\\SCSI0:", 0, 3, kOpenExisting, &handle, nullptr), refusal);
        // Ordinary files are refused in the same way as device paths.
        EXPECT_EQ(host.OpenPath("ZQExtDef.txt", kGenericRead, 0, kOpenExisting, &handle, nullptr), refusal);
        EXPECT_EQ(handle, 0u);
        EXPECT_EQ(host.LogicalDriveMask(), 0u);
    }
}

// An empty value removes the variable.
void SetVariable(const char* name, const std::string& value)
{
#if defined(_WIN32)
    // On Windows, setting an empty value with _putenv_s removes the variable, so no separate case
    // is needed.
    _putenv_s(name, value.c_str());
#else
    // With setenv an empty value would leave the variable defined but empty, so it has to be
    // removed explicitly.
    if (value.empty()) {
        unsetenv(name);
    } else {
        // The last argument allows an existing value to be replaced; without it a second call in
        // the same test would have no effect.
        setenv(name, value.c_str(), 1);
    }
#endif
}

void SetHostVariable(const std::string& value) { SetVariable("VELDRANE_HOST", value); }

// The environment belongs to the whole process, so a value set by one of these tests would also
// reach the tests that run after it.
class ChosenHost : public ::testing::Test {
protected:
    // TearDown runs even when an ASSERT has ended the test early, which cleanup at the end of the
    // test body would not.
    void TearDown() override
    {
        SetHostVariable("");
        SetVariable("VELDRANE_REQUEST_LOG", "");
    }
};

TEST_F(ChosenHost, ByTheEnvironment)
{
    std::string refusal;
    // Removes a value the test run may have inherited, since the first case is about the variable
    // being unset.
    SetHostVariable("");
    RegistryKey key = 0;
#if defined(_WIN32)
    // On Windows the platform host is the real one.
    EXPECT_NE(dynamic_cast<Win32Host*>(ChooseHost(&refusal).get()), nullptr);
#elif defined(__linux__)
    // On Linux the platform host is the running system.
    EXPECT_NE(dynamic_cast<LinuxHost*>(ChooseHost(&refusal).get()), nullptr);
#endif
    EXPECT_TRUE(refusal.empty());

    // "none" names the host without SCSI ports on every platform.
    SetHostVariable("none");
    std::shared_ptr<Host> none = ChooseHost(&refusal);
    EXPECT_NE(dynamic_cast<NullHost*>(none.get()), nullptr);
#if defined(__linux__)
    EXPECT_EQ(dynamic_cast<LinuxHost*>(none.get()), nullptr);
#endif
    EXPECT_EQ(none->RegistryOpenKey(0, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0", &key), status::kFileNotFound);
    EXPECT_TRUE(refusal.empty());

    std::string good = ::testing::TempDir() + "sim-host-good.json";
    std::string bad = ::testing::TempDir() + "sim-host-bad.json";
    // Each description is written through a temporary stream, which closes the file before
    // ChooseHost reads it.
    std::ofstream(good) << R"({"ports": [{"driver": "aic78xx"}]})";
    std::ofstream(bad) << R"({"ports": [{"driver": "aic78xx", "colour": "red"}]})";

    SetHostVariable(good);
    std::shared_ptr<Host> host = ChooseHost(&refusal);
    EXPECT_TRUE(refusal.empty());
    // Stops here if another kind of host was chosen, since the registry checks that follow rely on
    // the description.
    ASSERT_NE(dynamic_cast<sim::Machine*>(host.get()), nullptr);
    EXPECT_EQ(host->RegistryOpenKey(0, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0", &key), status::kOk);
    EXPECT_EQ(host->RegistryCloseKey(key), status::kOk);

    SetHostVariable(bad);
    host = ChooseHost(&refusal);
    // The refusal names the file, the place in the JSON and the unknown field, so a misspelt field
    // is reported instead of being ignored.
    EXPECT_EQ(refusal, bad + ": /ports/0/colour: unknown field \"colour\"");
    // A refused description still yields a usable host object, one that answers kInvalidData, and
    // does not fall back to the platform host.
    EXPECT_EQ(host->RegistryOpenKey(0, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0", &key), status::kInvalidData);

    std::remove(good.c_str());
    std::remove(bad.c_str());
}

TEST_F(ChosenHost, WithTheRequestLogTheEnvironmentNames)
{
    const std::string description = ::testing::TempDir() + "sim-host-logged.json";
    const std::string log = ::testing::TempDir() + "sim-host-requests.txt";
    std::ofstream(description) << R"({"ports": [{"driver": "aic78xx"}]})";
    SetHostVariable(description);
    // Both variables must be set before ChooseHost, because the log has to be attached before the
    // first request.
    SetVariable("VELDRANE_REQUEST_LOG", log);

    std::string refusal;
    std::shared_ptr<Host> host = ChooseHost(&refusal);
    EXPECT_TRUE(refusal.empty()) << refusal;
    auto* machine = dynamic_cast<sim::Machine*>(host.get());
    ASSERT_NE(machine, nullptr);
    RegistryKey key = 0;
    EXPECT_EQ(host->RegistryOpenKey(0, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0", &key), status::kOk);
    EXPECT_EQ(host->RegistryCloseKey(key), status::kOk);
    host->Sleep(5);
    std::vector<std::string> logged;
    // DescribeRequest gives the text of one log line, so the log in memory can be compared
    // directly with the file.
    for (const Request& request : machine->Log()) logged.push_back(DescribeRequest(request));
    // The three requests are the open and close of the key and the sleep. The count is checked
    // separately because two empty lists would also be equal.
    EXPECT_EQ(logged.size(), 3u);
    EXPECT_EQ(LinesOf(log), logged) << "every request the machine logs, in order";

    // A folder cannot be the file: the description is refused, naming it.
    const std::string folder = ::testing::TempDir();
    SetVariable("VELDRANE_REQUEST_LOG", folder);
    host = ChooseHost(&refusal);
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. The reason after it is left open because its wording may differ between systems.
    EXPECT_EQ(refusal.rfind(folder + ": the request log cannot be written: ", 0), 0u) << refusal;
    // The description itself is still good, yet the machine is not offered without the log that
    // was asked for.
    EXPECT_EQ(host->RegistryOpenKey(0, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0", &key), status::kInvalidData);

    std::remove(description.c_str());
    std::remove(log.c_str());
}

} // namespace
} // namespace veldrane::sim
