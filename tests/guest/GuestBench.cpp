// The library against bare SG_IO on the same kernel devices, measured side by
// side in one guest boot (guest.sh loads scsi_debug with 16 hosts for it). It
// prints figures and ratios and never fails on them: the guest runs under TCG
// on a shared machine, so only the ratios mean something.
//
//   first inventory   the library's first ScsiCountAllUnits and ScsiGetAllDrives
//                     (ports, bus scans, one record per device) against one
//                     bare INQUIRY and READ CAPACITY per device
//   one command       ScsiIssueDeviceCmd against open, SG_IO and close of the
//                     generic node, and against SG_IO alone on an open node
//   firmware download ScsiFWDownload of the bundled 40 KiB image against bare
//                     WRITE BUFFERs of the same chunks (re-sent after a unit
//                     attention, as the device asks), without the 10-second
//                     pause the download sequence makes before its ready check
#include "GuestMachine.h"
#include "veldrane.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace veldrane::guest;
using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

const std::vector<uint8_t> kInquiry = {0x12, 0, 0, 0, 0xF0, 0};
const std::vector<uint8_t> kReadCapacity = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::vector<uint8_t> kTestUnitReady = {0, 0, 0, 0, 0, 0};

void Ratio(const char* what, double library, double bare)
{
    std::printf("  %s\n      library %10.1f us   bare %10.1f us   library / bare %6.2f\n", what, library, bare,
                library / bare);
}

void FirstInventory(const std::vector<KernelDevice>& devices, std::size_t hosts)
{
    const auto start = Clock::now();
    uint32_t adapters = 0, count = 0;
    const StatusCode counted = ScsiCountAllUnits(&adapters, &count);
    std::vector<DeviceRecord> records(count);
    const StatusCode listed = ScsiGetAllDrives(records.data(), count);
    const double library = Microseconds(Clock::now() - start);

    const auto bareStart = Clock::now();
    for (const KernelDevice& device : devices) {
        const int fd = ::open(device.generic.c_str(), O_RDWR | O_NONBLOCK);
        if (fd < 0) continue;
        SgCommandOn(fd, kInquiry, Direction::In, std::vector<uint8_t>(240));
        SgCommandOn(fd, kReadCapacity, Direction::In, std::vector<uint8_t>(8));
        ::close(fd);
    }
    const double bare = Microseconds(Clock::now() - bareStart);
    std::printf("first inventory: %u adapters, %u devices (status %u, %u); the kernel shows %zu hosts, %zu devices\n",
                adapters, count, counted, listed, hosts, devices.size());
    if (count == 0 || devices.empty()) return;
    Ratio("first inventory per device, against INQUIRY and READ CAPACITY per device", library / count,
          bare / double(devices.size()));
}

void OneCommand(const KernelDevice& device, const char* name, const std::vector<uint8_t>& cdb, uint32_t length)
{
    constexpr int kRounds = 5, kPerRound = 100;
    std::vector<uint8_t> data(std::max<uint32_t>(length, 1));
    const Direction direction = length ? Direction::In : Direction::None;
    double library = 0, bare = 0, open = 0;
    const int fd = ::open(device.generic.c_str(), O_RDWR | O_NONBLOCK);
    for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        for (int i = 0; i < kPerRound; ++i) {
            ScsiIssueDeviceCmd(0, device.channel, device.target, cdb.data(), static_cast<uint32_t>(cdb.size()),
                               data.data(), length);
        }
        library += Microseconds(Clock::now() - start);
        start = Clock::now();
        for (int i = 0; i < kPerRound; ++i) {
            SgCommand(device.generic, cdb, direction, std::vector<uint8_t>(length));
        }
        bare += Microseconds(Clock::now() - start);
        start = Clock::now();
        for (int i = 0; i < kPerRound; ++i) SgCommandOn(fd, cdb, direction, std::vector<uint8_t>(length));
        open += Microseconds(Clock::now() - start);
    }
    if (fd >= 0) ::close(fd);
    constexpr double kCount = kRounds * kPerRound;
    std::string what = std::string(name) + " through ScsiIssueDeviceCmd, against open, SG_IO, close";
    Ratio(what.c_str(), library / kCount, bare / kCount);
    what = std::string(name) + " through ScsiIssueDeviceCmd, against SG_IO on an open node";
    Ratio(what.c_str(), library / kCount, open / kCount);
}

// Bare: the ready check, the chunks of the download (mode 7 at running
// offsets, 32 KiB each), each sent once more after a CHECK CONDITION, then
// TEST UNIT READY until GOOD.
double BareDownload(const KernelDevice& device, const std::vector<uint8_t>& image)
{
    const auto start = Clock::now();
    const int fd = ::open(device.generic.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) return 0;
    SgCommandOn(fd, kInquiry, Direction::In, std::vector<uint8_t>(240));
    SgCommandOn(fd, kTestUnitReady, Direction::None, {});
    constexpr std::size_t kChunk = 32768;
    for (std::size_t offset = 0; offset < image.size(); offset += kChunk) {
        const std::size_t n = std::min(kChunk, image.size() - offset);
        const std::vector<uint8_t> cdb = {0x3B,
                                          0x07,
                                          0,
                                          uint8_t(offset >> 16),
                                          uint8_t(offset >> 8),
                                          uint8_t(offset),
                                          uint8_t(n >> 16),
                                          uint8_t(n >> 8),
                                          uint8_t(n),
                                          0};
        const std::vector<uint8_t> chunk(image.begin() + std::ptrdiff_t(offset),
                                         image.begin() + std::ptrdiff_t(offset + n));
        if (SgCommandOn(fd, cdb, Direction::Out, chunk).status == 2) SgCommandOn(fd, cdb, Direction::Out, chunk);
    }
    for (int i = 0; i < 10 && SgCommandOn(fd, kTestUnitReady, Direction::None, {}).status != 0; ++i) {}
    ::close(fd);
    return Microseconds(Clock::now() - start);
}

void FirmwareDownload(const KernelDevice& device, uint32_t target, const std::vector<uint8_t>& image)
{
    constexpr double kPause = 10e6; // the sequence's wait before its ready check
    const auto start = Clock::now();
    const StatusCode status = ScsiFWDownload(0, 0, target, image.data(), static_cast<uint32_t>(image.size()), 0);
    const double library = Microseconds(Clock::now() - start);
    const double bare = BareDownload(device, image);
    std::printf("firmware download of %zu bytes: status %u, %.1f ms in all with the 10 s pause\n", image.size(), status,
                library / 1000);
    if (bare > 0) Ratio("firmware download without its pause, against bare WRITE BUFFERs", library - kPause, bare);
}

} // namespace

int main()
{
    std::vector<KernelDevice> devices = KernelDevices();
    std::erase_if(devices, [](const KernelDevice& d) { return d.lun != 0 || d.generic.empty(); });
    const std::vector<uint32_t> hosts = KernelHosts();
    std::printf("guest benchmark (TCG; figures vary, ratios are the point)\n");
    // The inventory first: the library's first call builds everything.
    FirstInventory(devices, hosts.size());
    if (devices.empty() || hosts.empty()) return 0;
    const KernelDevice first = DeviceOf(0, 0, 0);
    OneCommand(first, "TEST UNIT READY", kTestUnitReady, 0);
    OneCommand(first, "INQUIRY 36", {0x12, 0, 0, 0, 36, 0}, 36);

    std::ifstream file(ProgramDirectory() + "/ST318404-B002.bin", std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    FirmwareDownload(DeviceOf(0, 0, 1), 1, image);
    return 0;
}
