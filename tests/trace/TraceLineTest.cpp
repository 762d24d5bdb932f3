// The trace's lines: one command of each kind as text and as JSON (parsed
// back), the JSON string escaping, and the file sink.
#include "trace/TraceLine.h"
#include "host/trace/TraceFileSink.h"
#include "windows/ControlCodes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using std::chrono::microseconds;

// Gives a braced list the type std::vector<uint8_t>, so the builders below can write a command
// block, a sense buffer or a register list as plain byte values.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) { return bytes; }

// Sets only the two times and leaves every other field at its TracedCommand default. What a
// builder does not set is therefore part of the test: the rows expect such fields to be absent
// from the line, or to show as "none" or 0. Times are given in microseconds and print as
// milliseconds with three decimals, so 12345 and 212 become "12.345 ms" and "0.212 ms".
TracedCommand Timed(uint32_t startMicroseconds, uint32_t elapsedMicroseconds)
{
    TracedCommand command;
    command.start = microseconds(startMicroseconds);
    command.elapsed = microseconds(elapsedMicroseconds);
    return command;
}

// Direction and data length stay at their defaults, which the row expects as "none 0" in the text.
// No request number is set either, and the JSON must then have no "request" key.
TracedCommand PassThroughUnitAttention()
{
    TracedCommand command = Timed(12345, 212);
    command.path = "\\\\.\\SCSI0:";
    command.kind = TraceKind::PassThrough;
    command.code = win::kIoctlScsiPassThrough;
    command.cdb = Bytes({0, 0, 0, 0, 0, 0});
    command.address = TraceAddress{0, 1, 0};
    command.inSize = 44;
    command.outSize = 160;
    // 62 equals the 44 bytes of inSize plus the 18 sense bytes below.
    command.returned = 62;
    command.result = 0;
    command.status = 2;
    // Fixed-format sense: byte 2 holds key 6, and byte 7 counts the 0Ah bytes that follow it, so 8
    // + 10 = 18 bytes in all. Bytes 12 and 13 are the additional code and qualifier, 29h and 01h,
    // which the text prints in hex as 29/01 and the JSON gives as the numbers 41 and 1.
    command.sense = Bytes({0x70, 0, 0x06, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x29, 0x01, 0, 0, 0, 0});
    command.moved = 0;
    return command;
}

// A command that ended well: status 0 prints as GOOD, and with no sense bytes the text goes
// straight on to the byte count. The request number 3 appears in the JSON only, since the text
// names the operation from the command block.
TracedCommand AmiInquiry()
{
    TracedCommand command = Timed(1000, 45);
    command.path = "\\\\.\\SCSI3:";
    command.kind = TraceKind::AmiMiniport;
    command.code = win::kIoctlScsiMiniport;
    command.request = 3;
    command.cdb = Bytes({0x12, 0, 0, 0, 0x24, 0});
    command.address = TraceAddress{1, 3, 0};
    command.direction = TraceDirection::In;
    // Agrees with the allocation length in byte 4 of the block, 24h = 36.
    command.dataLength = 36;
    command.inSize = 65632;
    command.outSize = 65632;
    command.returned = 65632;
    command.result = 0;
    command.status = 0;
    command.moved = 36;
    return command;
}

// The outgoing case, ended by a status other than GOOD or CHECK CONDITION. Bytes 6 to 8 of the
// block hold the length 00 10 00h = 4096, the same as dataLength, and inSize is those 4096 bytes
// plus the 148 that came back. Because the disk was busy, moved is 0 although 4096 bytes were
// offered, so the line has to show both numbers.
TracedCommand MylexDownloadBusy()
{
    TracedCommand command = Timed(2500, 1500);
    command.path = "\\\\.\\SCSI4:";
    command.kind = TraceKind::MylexMiniport;
    command.code = win::kIoctlScsiMiniport;
    command.request = 4;
    command.cdb = Bytes({0x3B, 0x05, 0, 0, 0, 0, 0, 0x10, 0, 0});
    command.address = TraceAddress{1, 2, 0};
    command.direction = TraceDirection::Out;
    command.dataLength = 4096;
    command.inSize = 4244;
    command.outSize = 4244;
    command.returned = 148;
    command.result = 0;
    command.status = 8;
    command.moved = 0;
    return command;
}

// Status and completion are separate values: here the status byte is 0 while the completion is 10,
// and the line must show both as "GOOD completion 10". The builders that set no completion expect
// none to be printed.
TracedCommand IdacNoDevice()
{
    TracedCommand command = Timed(3000, 7);
    command.path = "\\\\.\\ZQN0";
    command.kind = TraceKind::IdacRequest;
    command.code = win::kIoctlIdacRequest;
    command.cdb = Bytes({0, 0, 0, 0, 0, 0});
    command.address = TraceAddress{0, 9, 0};
    command.inSize = 64;
    command.outSize = 64;
    command.returned = 64;
    command.result = 0;
    command.status = 0;
    command.completion = 10;
    command.moved = 0;
    return command;
}

// A library call has no control code, block or address, so the called function's name stands as
// the operation. Its result prints as the bare number, "result 1", and not as "ok" or "error 1"
// the way a control call's does. The JSON likewise leaves out direction, lengths and sizes.
TracedCommand ArrayOpen()
{
    TracedCommand command = Timed(500, 20);
    command.path = "AfaApi.dll";
    command.kind = TraceKind::ArrayLibrary;
    command.call = "FsaOpenAdapterA";
    command.result = 1;
    return command;
}

// Carries task file registers in place of a command block, and they print in the block's position.
// D0h in the first register is the SMART READ DATA feature. There is no SCSI status here, so the
// text falls back to "ok" for result 0. The output size of 528 is 16 bytes more than the 512 of
// data.
TracedCommand SmartReadData()
{
    TracedCommand command = Timed(4000, 100);
    command.path = "\\\\.\\PhysicalDrive2";
    command.kind = TraceKind::Smart;
    command.code = win::kSmartRcvDriveData;
    command.registers = Bytes({0xD0, 0, 0, 0x4F, 0xC2, 0xA0, 0xB0});
    command.direction = TraceDirection::In;
    command.dataLength = 512;
    command.inSize = 32;
    command.outSize = 528;
    command.returned = 528;
    command.result = 0;
    command.moved = 512;
    return command;
}

// A control call that failed: a result other than 0 prints as "error 2". Since status and moved
// are never set, neither may appear in the line, whereas the sizes and the returned count are
// still written to the JSON, as 0 where unset.
TracedCommand GeometryRefused()
{
    TracedCommand command = Timed(5000, 3);
    command.path = "\\\\.\\PhysicalDrive7";
    command.kind = TraceKind::Control;
    command.code = win::kIoctlDiskGetDriveGeometry;
    command.outSize = 24;
    command.result = 2;
    return command;
}

TEST(TraceLine, OneCommandOfEachKindAsTextAndJson)
{
    const struct {
        const char* what;
        TracedCommand command;
        const char* text;
        const char* json;
    } rows[] = {
        {"pass-through", PassThroughUnitAttention(),
         "12.345 ms  \\\\.\\SCSI0: 0:1:0  TEST UNIT READY  00 00 00 00 00 00  none 0  CHECK CONDITION  "
         "UNIT ATTENTION 29/01 POWER ON OCCURRED  moved 0  0.212 ms",
         R"({"start_ms": 12.345, "path": "\\\\.\\SCSI0:", "kind": "pass-through", "code": 315396,
             "operation": "TEST UNIT READY", "channel": 0, "target": 1, "lun": 0, "cdb": "00 00 00 00 00 00",
             "direction": "none", "data_length": 0, "in_size": 44, "out_size": 160, "returned": 62, "result": 0,
             "status": 2, "status_name": "CHECK CONDITION",
             "sense": "70 00 06 00 00 00 00 0A 00 00 00 00 29 01 00 00 00 00", "sense_key": 6,
             "sense_key_name": "UNIT ATTENTION", "asc": 41, "ascq": 1, "asc_name": "POWER ON OCCURRED",
             "moved": 0, "elapsed_ms": 0.212})"},
        {"AMI", AmiInquiry(),
         "1.000 ms  \\\\.\\SCSI3: 1:3:0  INQUIRY  12 00 00 00 24 00  in 36  GOOD  moved 36  0.045 ms",
         R"({"start_ms": 1.0, "path": "\\\\.\\SCSI3:", "kind": "ami-miniport", "code": 315400,
             "operation": "INQUIRY", "request": 3, "channel": 1, "target": 3, "lun": 0,
             "cdb": "12 00 00 00 24 00", "direction": "in", "data_length": 36, "in_size": 65632,
             "out_size": 65632, "returned": 65632, "result": 0, "status": 0, "status_name": "GOOD", "moved": 36,
             "elapsed_ms": 0.045})"},
        {"Mylex", MylexDownloadBusy(),
         "2.500 ms  \\\\.\\SCSI4: 1:2:0  WRITE BUFFER  3B 05 00 00 00 00 00 10 00 00  out 4096  BUSY  moved 0  "
         "1.500 ms",
         R"({"start_ms": 2.5, "path": "\\\\.\\SCSI4:", "kind": "mylex-miniport", "code": 315400,
             "operation": "WRITE BUFFER", "request": 4, "channel": 1, "target": 2, "lun": 0,
             "cdb": "3B 05 00 00 00 00 00 10 00 00", "direction": "out", "data_length": 4096, "in_size": 4244,
             "out_size": 4244, "returned": 148, "result": 0, "status": 8, "status_name": "BUSY", "moved": 0,
             "elapsed_ms": 1.5})"},
        {"IDAC", IdacNoDevice(),
         "3.000 ms  \\\\.\\ZQN0 0:9:0  TEST UNIT READY  00 00 00 00 00 00  none 0  GOOD completion 10  moved 0  "
         "0.007 ms",
         R"({"start_ms": 3.0, "path": "\\\\.\\ZQN0", "kind": "idac-request", "code": 270412,
             "operation": "TEST UNIT READY", "channel": 0, "target": 9, "lun": 0, "cdb": "00 00 00 00 00 00",
             "direction": "none", "data_length": 0, "in_size": 64, "out_size": 64, "returned": 64, "result": 0,
             "status": 0, "status_name": "GOOD", "completion": 10, "moved": 0, "elapsed_ms": 0.007})"},
        {"array library", ArrayOpen(), "0.500 ms  AfaApi.dll  FsaOpenAdapterA  result 1  0.020 ms",
         R"({"start_ms": 0.5, "path": "AfaApi.dll", "kind": "array-library", "operation": "FsaOpenAdapterA",
             "result": 1, "elapsed_ms": 0.02})"},
        {"SMART", SmartReadData(),
         "4.000 ms  \\\\.\\PhysicalDrive2  SMART READ DATA  D0 00 00 4F C2 A0 B0  in 512  ok  moved 512  0.100 ms",
         R"({"start_ms": 4.0, "path": "\\\\.\\PhysicalDrive2", "kind": "smart", "code": 508040,
             "operation": "SMART READ DATA", "registers": "D0 00 00 4F C2 A0 B0", "direction": "in",
             "data_length": 512, "in_size": 32, "out_size": 528, "returned": 528, "result": 0, "moved": 512,
             "elapsed_ms": 0.1})"},
        {"other control", GeometryRefused(),
         "5.000 ms  \\\\.\\PhysicalDrive7  IOCTL_DISK_GET_DRIVE_GEOMETRY  none 0  error 2  0.003 ms",
         R"({"start_ms": 5.0, "path": "\\\\.\\PhysicalDrive7", "kind": "control", "code": 458752,
             "operation": "IOCTL_DISK_GET_DRIVE_GEOMETRY", "direction": "none", "data_length": 0, "in_size": 0,
             "out_size": 24, "returned": 0, "result": 2, "elapsed_ms": 0.003})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(TraceText(row.command), row.text);
        const std::string line = TraceJson(row.command);
        // A trace file holds one command per line, so a line break inside the JSON would split a
        // record in two.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // Both sides are parsed first, so key order and spacing in the raw strings do not matter.
        // The comparison is still exact about content: a missing key, an extra key or a different
        // value fails the row.
        EXPECT_EQ(nlohmann::json::parse(line), nlohmann::json::parse(row.json)) << line;
    }
}

TEST(TraceLine, JsonStringsAreEscaped)
{
    const struct {
        // A std::string and not a char pointer, so that a row can hold a zero byte; such a row
        // gives its length explicitly.
        std::string text;
        std::string escaped;
    } rows[] = {
        {"\\\\.\\SCSI0:", "\\\\\\\\.\\\\SCSI0:"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("\x01\x1F", 2), "\\u0001\\u001F"},
        {std::string("\0", 1), "\\u0000"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xBE", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xBE"},
        {"\xC3", "\\u00C3"},                       // cut short
        {"\xC0\xAF", "\\u00C0\\u00AF"},            // overlong
        {"\xED\xA0\x80", "\\u00ED\\u00A0\\u0080"}, // a surrogate
        {"\xFF", "\\u00FF"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(JsonEscaped(row.text), row.escaped);
        std::string document = "\"";
        document += JsonEscaped(row.text);
        document += '"';
        // An independent check by the JSON parser, which rejects raw control characters, stray
        // quotes and malformed UTF-8 inside a string.
        EXPECT_TRUE(nlohmann::json::accept(document)) << document;
    }
    // What a JSON reader gives back is the text, wherever the text was UTF-8.
    EXPECT_EQ(nlohmann::json::parse("\"" + JsonEscaped("a\"\\\n\x01\xC3\xA9") + "\"").get<std::string>(),
              "a\"\\\n\x01\xC3\xA9");
}

// Reads in binary mode and through the stream buffer, so line ends and blanks come back exactly as
// written. A file that cannot be opened gives an empty string.
std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TraceFileSink, WritesEachLineAsItHappens)
{
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "trace-sink.log";
    std::string error;
    // The third argument is the formatter the sink applies to each command; the same sink writes
    // text or JSON depending on it.
    std::unique_ptr<TraceFileSink> sink = TraceFileSink::Open(path.string(), TraceText, &error);
    ASSERT_TRUE(sink) << error;
    sink->Command(ArrayOpen());
    // Flushed: readable while the sink is still open.
    EXPECT_EQ(FileText(path), "0.500 ms  AfaApi.dll  FsaOpenAdapterA  result 1  0.020 ms\n");
    sink->Command(GeometryRefused());
    EXPECT_EQ(FileText(path), "0.500 ms  AfaApi.dll  FsaOpenAdapterA  result 1  0.020 ms\n"
                              "5.000 ms  \\\\.\\PhysicalDrive7  IOCTL_DISK_GET_DRIVE_GEOMETRY  none 0  error 2  "
                              "0.003 ms\n");
    EXPECT_EQ(sink->Failure(), "");
    // Destroys the first sink before the file is opened again. The assignment below would not do
    // that in time, because Open runs before the old pointer is released.
    sink.reset();

    // Opening again empties the file.
    sink = TraceFileSink::Open(path.string(), TraceJson, &error);
    ASSERT_TRUE(sink) << error;
    EXPECT_EQ(FileText(path), "");
    sink->Command(ArrayOpen());
    // Parsing the whole file as one document works only because a single command was written; the
    // line end after it counts as white space.
    EXPECT_EQ(nlohmann::json::parse(FileText(path)).at("operation"), "FsaOpenAdapterA");
}

TEST(TraceFileSink, RefusesAFileItCannotWrite)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "trace-sink-folder";
    // The folder has to exist for both rows to fail for their own reason: the first path is a
    // directory, the second lies in a subfolder that is not there. Creating it again on a later
    // run is no error.
    std::filesystem::create_directories(folder);
    const struct {
        std::string path;
        std::string error;
    } rows[] = {
        {folder.string(), folder.string() + ": the trace cannot be written: Is a directory"},
        {(folder / "missing" / "trace.log").string(),
         (folder / "missing" / "trace.log").string() + ": the trace cannot be written: No such file or directory"},
    };
    for (const auto& row : rows) {
        // Declared inside the loop, so a message left by one row cannot satisfy the next.
        std::string error;
        EXPECT_EQ(TraceFileSink::Open(row.path, TraceText, &error), nullptr);
        EXPECT_EQ(error, row.error);
    }
}

} // namespace
} // namespace veldrane
