/*
 * Turns an operation code into a printable name by looking it up in one constant table, with a
 * fixed text for codes the table lacks.
 */
#include "scsi/OperationNames.h"

#include "common/NameTable.h"

namespace veldrane::scsi {

namespace {

// The opcode alone picks the name, so a code whose service action selects the real command gets
// the name of the group: READ CAPACITY(16) shows as SERVICE ACTION IN(16).
constexpr NamedNumber kOperations[] = {
    {0x00, "TEST UNIT READY"},
    {0x01, "REZERO UNIT"},
    {0x03, "REQUEST SENSE"},
    {0x04, "FORMAT UNIT"},
    {0x07, "REASSIGN BLOCKS"},
    {0x08, "READ(6)"},
    {0x0A, "WRITE(6)"},
    {0x0B, "SEEK(6)"},
    {0x12, "INQUIRY"},
    {0x15, "MODE SELECT(6)"},
    {0x16, "RESERVE(6)"},
    {0x17, "RELEASE(6)"},
    {0x1A, "MODE SENSE(6)"},
    {0x1B, "START STOP UNIT"},
    {0x1C, "RECEIVE DIAGNOSTIC RESULTS"},
    {0x1D, "SEND DIAGNOSTIC"},
    {0x1E, "PREVENT ALLOW MEDIUM REMOVAL"},
    {0x25, "READ CAPACITY(10)"},
    {0x28, "READ(10)"},
    {0x2A, "WRITE(10)"},
    {0x2B, "SEEK(10)"},
    {0x2E, "WRITE AND VERIFY(10)"},
    {0x2F, "VERIFY(10)"},
    {0x35, "SYNCHRONIZE CACHE(10)"},
    {0x37, "READ DEFECT DATA(10)"},
    {0x3B, "WRITE BUFFER"},
    {0x3C, "READ BUFFER"},
    {0x3E, "READ LONG(10)"},
    {0x3F, "WRITE LONG(10)"},
    {0x41, "WRITE SAME(10)"},
    {0x4C, "LOG SELECT"},
    {0x4D, "LOG SENSE"},
    {0x55, "MODE SELECT(10)"},
    {0x56, "RESERVE(10)"},
    {0x57, "RELEASE(10)"},
    {0x5A, "MODE SENSE(10)"},
    {0x5E, "PERSISTENT RESERVE IN"},
    {0x5F, "PERSISTENT RESERVE OUT"},
    {0x85, "ATA PASS-THROUGH(16)"},
    {0x88, "READ(16)"},
    {0x8A, "WRITE(16)"},
    {0x8F, "VERIFY(16)"},
    {0x91, "SYNCHRONIZE CACHE(16)"},
    {0x9E, "SERVICE ACTION IN(16)"},
    {0xA0, "REPORT LUNS"},
    {0xA1, "ATA PASS-THROUGH(12)"},
    {0xA3, "MAINTENANCE IN"},
    {0xA4, "MAINTENANCE OUT"},
    {0xA8, "READ(12)"},
    {0xAA, "WRITE(12)"},
    {0xB7, "READ DEFECT DATA(12)"},
};

} // namespace

// The fallback spares callers a null check; Operation in TraceLine.cpp relies on that when it
// makes a std::string of the result.
const char* OperationName(uint8_t opcode) { return NameIn(kOperations, opcode, "unknown"); }

} // namespace veldrane::scsi
