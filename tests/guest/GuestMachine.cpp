/*
 * Gathers the kernel's own account of its SCSI hosts and devices from sysfs, sends raw commands
 * through the SG_IO ioctl, and reads completed commands back from tracefs. Directory names become
 * KernelDevice records; a record's numbers rebuild its sysfs path and pick out its trace lines,
 * while its generic node is what SgCommand opens. The trace buffer and event switch belong to the
 * kernel, not to an object, so a new KernelTrace clears what an earlier one recorded and either
 * destructor stops the event for both. RunBesideThis stands apart and runs a neighbouring program
 * in a temporary directory.
 */
#include "GuestMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veldrane::guest {

namespace {

namespace fs = std::filesystem;

const fs::path kScsiHosts = "/sys/class/scsi_host";
const fs::path kScsiDevices = "/sys/bus/scsi/devices";
const fs::path kTracing = "/sys/kernel/tracing";

// Reads to the end of the stream, since the size a sysfs or tracefs file reports need not match
// its content. A file that cannot be opened gives the same empty string as an empty one.
std::string FileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string FirstLine(const fs::path& path)
{
    std::string text = FileText(path);
    return text.substr(0, text.find('\n'));
}

void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    // Closing flushes the buffer, so a write the kernel refuses shows in the stream state before
    // the check below.
    file.close();
    EXPECT_TRUE(file) << "cannot write " << path;
}

// The single entry of a sysfs folder (the generic node or block device of a
// device), empty when the folder is missing or empty.
std::string OnlyEntry(const fs::path& folder)
{
    // With the error code, a missing folder gives an empty range instead of an exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) return entry.path().filename().string();
    return {};
}

bool ParseAddress(const std::string& name, KernelDevice* device)
{
    // Catches trailing text: "2:0:1:0" converts four fields and passes, "2:0:1:0x" converts five
    // and fails. A failed parse may have filled some fields, so the caller must drop the device.
    char tail = 0;
    return std::sscanf(name.c_str(), "%u:%u:%u:%u%c", &device->host, &device->channel, &device->target, &device->lun,
                       &tail) == 4;
}

std::string DeviceName(const KernelDevice& device)
{
    return std::to_string(device.host) + ":" + std::to_string(device.channel) + ":" + std::to_string(device.target) +
           ":" + std::to_string(device.lun);
}

// Takes hex words parted by blanks, so "12 00 60" gives 0x12, 0x00, 0x60. A word that does not
// start as a hex number makes stoul throw.
std::vector<uint8_t> ParseHexBytes(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::istringstream words(text);
    for (std::string word; words >> word;) bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    return bytes;
}

// The number after "name=" in a trace line.
uint32_t TraceField(const std::string& line, const std::string& name)
{
    // The leading space keeps "id" from matching the end of a longer field name. The space and "="
    // are the 2 added below; a missing field gives 4294967295.
    const std::size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? ~0u : static_cast<uint32_t>(std::stoul(line.substr(at + name.size() + 2)));
}

} // namespace

std::vector<uint32_t> KernelHosts()
{
    std::vector<uint32_t> hosts;
    for (const auto& entry : fs::directory_iterator(kScsiHosts)) {
        unsigned number = 0;
        char tail = 0;
        if (std::sscanf(entry.path().filename().c_str(), "host%u%c", &number, &tail) == 1) hosts.push_back(number);
    }
    // Directory order is unspecified, and DeviceOf uses positions in this list as adapter numbers.
    // Sorting numbers rather than names puts host2 before host10.
    std::sort(hosts.begin(), hosts.end());
    return hosts;
}

std::string HostDriver(uint32_t host) { return FirstLine(kScsiHosts / ("host" + std::to_string(host)) / "proc_name"); }

std::vector<KernelDevice> KernelDevices()
{
    std::vector<KernelDevice> devices;
    for (const auto& entry : fs::directory_iterator(kScsiDevices)) {
        KernelDevice device;
        // Entries for hosts and targets share this folder; only four-number names are devices.
        if (!ParseAddress(entry.path().filename().string(), &device)) continue;
        const std::string generic = OnlyEntry(entry.path() / "scsi_generic");
        if (!generic.empty()) device.generic = "/dev/" + generic;
        device.block = OnlyEntry(entry.path() / "block");
        devices.push_back(device);
    }
    std::sort(devices.begin(), devices.end(), [](const KernelDevice& a, const KernelDevice& b) {
        return std::tie(a.host, a.channel, a.target, a.lun) < std::tie(b.host, b.channel, b.target, b.lun);
    });
    return devices;
}

// The adapter is an index into the sorted hosts, not a host number: with hosts 0, 2 and 5, adapter
// 2 means host 5. The failure recorded at the end does not stop the caller, which goes on with a
// default device whose node is empty.
KernelDevice DeviceOf(uint32_t adapter, uint32_t channel, uint32_t target)
{
    const std::vector<uint32_t> hosts = KernelHosts();
    if (adapter < hosts.size()) {
        for (const KernelDevice& device : KernelDevices()) {
            if (device.host == hosts[adapter] && device.channel == channel && device.target == target &&
                device.lun == 0) {
                return device;
            }
        }
    }
    ADD_FAILURE() << "no device at " << adapter << ":" << channel << ":" << target;
    return {};
}

std::vector<uint8_t> DeviceAttribute(const KernelDevice& device, const char* name)
{
    const std::string text = FileText(kScsiDevices / DeviceName(device) / name);
    return std::vector<uint8_t>(text.begin(), text.end());
}

SgAnswer SgCommand(const std::string& node, const std::vector<uint8_t>& cdb, Direction direction,
                   std::vector<uint8_t> data)
{
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        SgAnswer answer;
        answer.error = errno;
        return answer;
    }
    SgAnswer answer = SgCommandOn(fd, cdb, direction, std::move(data));
    ::close(fd);
    return answer;
}

SgAnswer SgCommandOn(int fd, const std::vector<uint8_t>& cdb, Direction direction, std::vector<uint8_t> data)
{
    SgAnswer answer;
    // The header's command pointer is not const, so it gets a copy.
    std::vector<uint8_t> command = cdb;
    uint8_t sense[64] = {};
    sg_io_hdr_t header{};
    header.interface_id = 'S';
    header.cmdp = command.data();
    header.cmd_len = static_cast<unsigned char>(command.size());
    header.sbp = sense;
    header.mx_sb_len = sizeof sense;
    header.dxfer_direction = direction == Direction::In    ? SG_DXFER_FROM_DEV
                             : direction == Direction::Out ? SG_DXFER_TO_DEV
                                                           : SG_DXFER_NONE;
    header.dxferp = data.empty() ? nullptr : data.data();
    header.dxfer_len = static_cast<unsigned>(data.size());
    // In milliseconds, so 20 seconds.
    header.timeout = 20000;
    // A CHECK CONDITION is no ioctl error: the call returns 0 and the header's status carries 2.
    if (::ioctl(fd, SG_IO, &header) != 0) answer.error = errno;
    answer.status = header.status;
    answer.hostStatus = header.host_status;
    answer.sense.assign(sense, sense + header.sb_len_wr);
    if (direction == Direction::In) {
        // resid is the part of the request that was not moved: 255 asked with a resid of 231
        // leaves 24 bytes. A negative value would turn into a huge size, hence the floor of 0.
        data.resize(data.size() - static_cast<std::size_t>(std::max(header.resid, 0)));
        answer.data = std::move(data);
    }
    return answer;
}

SenseTriple SenseOf(const std::vector<uint8_t>& sense)
{
    if (sense.empty()) return {};
    // The top bit is not part of the response code. Codes 72h and 73h are descriptor sense, with
    // the key in byte 1; otherwise the fixed layout is read, where 06 in byte 2, 29 in byte 12 and
    // 01 in byte 13 give 6/29/01. Sense too short for its layout gives zeros.
    const uint8_t code = sense[0] & 0x7F;
    if ((code == 0x72 || code == 0x73) && sense.size() >= 4) return {uint8_t(sense[1] & 0x0F), sense[2], sense[3]};
    if (sense.size() >= 14) return {uint8_t(sense[2] & 0x0F), sense[12], sense[13]};
    return {};
}

KernelTrace::KernelTrace()
{
    // Recording stops first and resumes last, so nothing is added between clearing the buffer and
    // enabling the event.
    WriteFile(kTracing / "tracing_on", "0");
    // Opening the file for writing truncates it, which is what empties the buffer; no text is
    // needed.
    WriteFile(kTracing / "trace", "");
    WriteFile(kTracing / "events/scsi/scsi_dispatch_cmd_done/enable", "1");
    WriteFile(kTracing / "tracing_on", "1");
}

// Only the event goes off; the recorded lines stay until the next constructor clears them.
KernelTrace::~KernelTrace() { WriteFile(kTracing / "events/scsi/scsi_dispatch_cmd_done/enable", "0"); }

// Reading "trace" does not consume it, so a caller can poll and get the whole list again each
// time.
std::vector<TracedCommand> KernelTrace::Commands() const
{
    std::vector<TracedCommand> commands;
    std::istringstream lines(FileText(kTracing / "trace"));
    for (std::string line; std::getline(lines, line);) {
        if (line.find("scsi_dispatch_cmd_done:") == std::string::npos) continue;
        TracedCommand command;
        command.host = TraceField(line, "host_no");
        command.channel = TraceField(line, "channel");
        command.target = TraceField(line, "id");
        command.lun = TraceField(line, "lun");
        const std::size_t raw = line.find("raw=");
        const std::size_t rawEnd = line.find(')', raw);
        if (raw == std::string::npos || rawEnd == std::string::npos) continue;
        // Skips the 4 characters of "raw=" and stops before the bracket: "raw=00 00 00 00 00 00)"
        // gives six zero bytes.
        command.cdb = ParseHexBytes(line.substr(raw + 4, rawEnd - raw - 4));
        const std::size_t status = line.find("status=", rawEnd);
        if (status != std::string::npos) {
            // Skips the 7 characters of "status=", so "status=SAM_STAT_GOOD)" leaves
            // SAM_STAT_GOOD, and the next line cuts the 9-character prefix. Without a closing
            // bracket the rest of the line is taken.
            command.status = line.substr(status + 7, line.find(')', status) - status - 7);
            if (command.status.rfind("SAM_STAT_", 0) == 0) command.status.erase(0, 9);
        }
        commands.push_back(command);
    }
    return commands;
}

std::vector<TracedCommand> KernelTrace::CommandsTo(const KernelDevice& device) const
{
    std::vector<TracedCommand> commands = Commands();
    // Compares kernel host numbers, so the device must come from KernelDevices or DeviceOf, not be
    // filled with an adapter index.
    std::erase_if(commands, [&](const TracedCommand& c) {
        return c.host != device.host || c.channel != device.channel || c.target != device.target || c.lun != device.lun;
    });
    return commands;
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    // Room for " FF" and its terminator.
    char digits[4];
    for (const uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, text.empty() ? "%02X" : " %02X", byte);
        text += digits;
    }
    return text;
}

std::vector<std::string> Shown(const std::vector<TracedCommand>& commands)
{
    std::vector<std::string> shown;
    for (const TracedCommand& command : commands) shown.push_back(Hex(command.cdb) + " -> " + command.status);
    return shown;
}

std::string ProgramDirectory()
{
    // Run through the loader copied beside it, this process's executable is
    // that loader, in the same directory as the program.
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

ProgramRun RunBesideThis(const std::string& program, const std::string& arguments, const std::string& input,
                         bool mergeErrors)
{
    const fs::path programs = ProgramDirectory();
    const fs::path work = fs::temp_directory_path() / (program + "-" + std::to_string(std::rand()));
    fs::create_directories(work);
    // copy_file throws when a source is missing or the copy already exists.
    for (const char* name : {"CATALOG.DAT", "ST318404-B002.bin"}) fs::copy_file(programs / name, work / name);
    {
        std::ofstream file(work / "input.txt", std::ios::binary);
        file << input;
    }
    std::string command = "cd '" + work.string() + "' && '";
    command += (programs / "ld-linux-x86-64.so.2").string() + "' --library-path '" + programs.string() + "' '";
    command += (programs / program).string() + "' " + arguments + " <input.txt >output.txt ";
    // Standard output is redirected first, so 2>&1 sends errors to the same file.
    command += mergeErrors ? "2>&1" : "2>errors.txt";
    std::fflush(nullptr);
    const int result = std::system(command.c_str());
    ProgramRun run;
    // The code is the shell's, which passes on the program's or that of a failed cd. It is -1 when
    // a signal ended the shell or system itself failed.
    run.exitCode = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    const auto text = [&](const char* name) {
        std::ifstream file(work / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    run.output = text("output.txt");
    if (!mergeErrors) run.errors = text("errors.txt");
    // Both output files must be read before this removes them.
    fs::remove_all(work);
    return run;
}

} // namespace veldrane::guest
