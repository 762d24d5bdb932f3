// The lines of the request log file (docs/host-description.md) for the
// requests that are not pass-through commands; those, and opens, are checked
// as the machine writes them (MachineTest.cpp).
#include <string>

#include <gtest/gtest.h>

#include "sim/RequestText.h"

namespace veldrane::sim {
namespace {

// Each row becomes one request, and the line DescribeRequest makes of it must match the row's text
// exactly. Every field of the row is copied into the request whether or not the operation uses it,
// so the operation alone decides what is shown. A read prints out but no in, a write prints in but
// no out, and a memory request prints nothing except its result. Zeros are not dropped where the
// field belongs to the operation, as in returned=0 for the failed write.
TEST(RequestText, EachOperationShowsItsOwnFields)
{
    struct Row {
        Operation operation;
        std::string path;
        std::string name;
        uint32_t code, index, inSize, outSize, milliseconds, returned, result;
        // The expected lines are mostly raw strings, so their backslashes stand as they are
        // logged. The find row holds a real newline and a 0x7F in its path: these come out as \x0A
        // and \x7F, while the path's own backslash is not doubled. Codes and the drive mask are in
        // hexadecimal, sizes and results in decimal.
        const char* line;
    } rows[] = {
        {Operation::Control, "\\\\.\\SCSI0:", "", 0x4100C, 0, 0, 4096, 0, 120, 0,
         R"(control path="\\.\SCSI0:" code=0x4100C in=0 out=4096 returned=120 result=0)"},
        {Operation::Read, "C:\\ZQExtDef.txt", "", 0, 0, 0, 512, 0, 300, 0,
         R"(read path="C:\ZQExtDef.txt" out=512 returned=300 result=0)"},
        {Operation::Write, "C:\\test.dat", "", 0, 0, 65536, 0, 0, 0, 112,
         R"(write path="C:\test.dat" in=65536 returned=0 result=112)"},
        {Operation::RegistryQuery, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 1", "Driver", 0, 0, 0, 256, 0, 8, 0,
         R"(registry-query path="HARDWARE\DEVICEMAP\Scsi\Scsi Port 1" name="Driver" out=256 returned=8 result=0)"},
        {Operation::RegistryEnum, "HARDWARE\\DEVICEMAP\\Scsi", "Scsi Port 0", 0, 2, 0, 64, 0, 11, 0,
         R"(registry-enum path="HARDWARE\DEVICEMAP\Scsi" index=2 name="Scsi Port 0" out=64 returned=11 result=0)"},
        {Operation::DriveMask, "", "", 0, 0, 0, 0, 0, 0x1C, 0, "drive-mask returned=0x1C result=0"},
        {Operation::Sleep, "", "", 0, 0, 0, 0, 250, 0, 0, "sleep milliseconds=250 result=0"},
        {Operation::LibraryFunction, "", "GetVersion", 0, 0, 0, 0, 0, 0, 127,
         R"(library-function name="GetVersion" result=127)"},
        {Operation::Memory, "", "", 0, 0, 0, 0, 0, 0, 0, "memory result=0"},
        {Operation::Find, "C:\\a\nb\x7F", "", 0, 0, 0, 0, 0, 0, 123, R"(find path="C:\a\x0Ab\x7F" result=123)"},
    };
    for (const Row& row : rows) {
        Request request(row.operation);
        request.path = row.path;
        request.name = row.name;
        request.code = row.code;
        request.index = row.index;
        request.inSize = row.inSize;
        request.outSize = row.outSize;
        request.milliseconds = row.milliseconds;
        request.returned = row.returned;
        request.result = row.result;
        // Rows carry no label; the expected line starts with the operation, which is enough to
        // tell which row failed.
        EXPECT_EQ(DescribeRequest(request), row.line);
    }
}

} // namespace
} // namespace veldrane::sim
