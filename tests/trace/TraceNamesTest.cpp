// The names the trace gives operation codes, status bytes, sense keys and
// additional sense codes, as the SCSI standards list them (SPC, SBC, SAM).
#include "scsi/OperationNames.h"
#include "scsi/SenseNames.h"

#include <gtest/gtest.h>

#include <string>

namespace veldrane {
namespace {

// The name depends on the first byte of the block alone, so 9Eh gets the general SERVICE ACTION
// IN(16) whatever its service action is. A code without a name gives the string "unknown" and not
// a null pointer, so a caller can print the result directly.
TEST(TraceNames, OperationCodes)
{
    const struct {
        uint8_t opcode;
        const char* name;
    } rows[] = {
        {0x00, "TEST UNIT READY"},
        {0x03, "REQUEST SENSE"},
        {0x04, "FORMAT UNIT"},
        {0x08, "READ(6)"},
        {0x12, "INQUIRY"},
        {0x15, "MODE SELECT(6)"},
        {0x1A, "MODE SENSE(6)"},
        {0x1B, "START STOP UNIT"},
        {0x1C, "RECEIVE DIAGNOSTIC RESULTS"},
        {0x1D, "SEND DIAGNOSTIC"},
        {0x25, "READ CAPACITY(10)"},
        {0x28, "READ(10)"},
        {0x2A, "WRITE(10)"},
        {0x2F, "VERIFY(10)"},
        {0x35, "SYNCHRONIZE CACHE(10)"},
        {0x3B, "WRITE BUFFER"},
        {0x3C, "READ BUFFER"},
        {0x4C, "LOG SELECT"},
        {0x4D, "LOG SENSE"},
        {0x55, "MODE SELECT(10)"},
        {0x5A, "MODE SENSE(10)"},
        {0x88, "READ(16)"},
        {0x9E, "SERVICE ACTION IN(16)"},
        {0xA0, "REPORT LUNS"},
        {0x02, "unknown"},
        {0x21, "unknown"},
        {0xFF, "unknown"},
    };
    // The cast makes a failure print the code as a number; a uint8_t would be streamed as a
    // character.
    for (const auto& row : rows) EXPECT_STREQ(scsi::OperationName(row.opcode), row.name) << int(row.opcode);
}

TEST(TraceNames, StatusBytes)
{
    const struct {
        // Wider than a status byte on purpose. The last row, 0104h, has 04h in its low byte and
        // must still be "unknown": the value is compared whole, not cut down to CONDITION MET.
        uint32_t status;
        const char* name;
    } rows[] = {
        {0x00, "GOOD"},
        {0x02, "CHECK CONDITION"},
        {0x04, "CONDITION MET"},
        {0x08, "BUSY"},
        {0x18, "RESERVATION CONFLICT"},
        {0x28, "TASK SET FULL"},
        {0x30, "ACA ACTIVE"},
        {0x40, "TASK ABORTED"},
        {0x01, "unknown"},
        {0xAA, "unknown"},
        {0x0104, "unknown"},
    };
    for (const auto& row : rows) EXPECT_STREQ(scsi::StatusName(row.status), row.name) << row.status;
}

TEST(TraceNames, SenseKeys)
{
    // The position in this list is the key, so the order must not change. A sense key has four
    // bits, and the sixteen names cover all its values.
    const char* const names[] = {"NO SENSE",       "RECOVERED ERROR", "NOT READY",      "MEDIUM ERROR",
                                 "HARDWARE ERROR", "ILLEGAL REQUEST", "UNIT ATTENTION", "DATA PROTECT",
                                 "BLANK CHECK",    "VENDOR SPECIFIC", "COPY ABORTED",   "ABORTED COMMAND",
                                 "OBSOLETE",       "VOLUME OVERFLOW", "MISCOMPARE",     "COMPLETED"};
    for (uint8_t key = 0; key < 16; ++key) EXPECT_STREQ(scsi::SenseKeyName(key), names[key]) << int(key);
    // The first value past four bits. It must not wrap round to key 0, NO SENSE, so a caller
    // holding a raw sense byte has to mask off the upper bits before asking.
    EXPECT_STREQ(scsi::SenseKeyName(0x10), "unknown");
}

// Code and qualifier are looked up as a pair, because the same code means different things under
// different qualifiers: 04/01 is becoming ready, 04/04 is formatting. Unlike the other three
// lookups, this one returns null for a pair it does not know.
TEST(TraceNames, AdditionalSenseCodes)
{
    const struct {
        uint8_t asc;
        uint8_t ascq;
        const char* name;
    } rows[] = {
        {0x00, 0x00, "NO ADDITIONAL SENSE INFORMATION"},
        {0x04, 0x00, "LOGICAL UNIT NOT READY, CAUSE NOT REPORTABLE"},
        {0x04, 0x01, "LOGICAL UNIT IS IN PROCESS OF BECOMING READY"},
        {0x04, 0x02, "LOGICAL UNIT NOT READY, INITIALIZING COMMAND REQUIRED"},
        {0x04, 0x03, "LOGICAL UNIT NOT READY, MANUAL INTERVENTION REQUIRED"},
        {0x04, 0x04, "LOGICAL UNIT NOT READY, FORMAT IN PROGRESS"},
        {0x04, 0x09, "LOGICAL UNIT NOT READY, SELF-TEST IN PROGRESS"},
        {0x0C, 0x00, "WRITE ERROR"},
        {0x11, 0x00, "UNRECOVERED READ ERROR"},
        {0x1A, 0x00, "PARAMETER LIST LENGTH ERROR"},
        {0x20, 0x00, "INVALID COMMAND OPERATION CODE"},
        {0x24, 0x00, "INVALID FIELD IN CDB"},
        {0x25, 0x00, "LOGICAL UNIT NOT SUPPORTED"},
        {0x26, 0x00, "INVALID FIELD IN PARAMETER LIST"},
        {0x29, 0x00, "POWER ON, RESET, OR BUS DEVICE RESET OCCURRED"},
        {0x29, 0x01, "POWER ON OCCURRED"},
        {0x29, 0x02, "SCSI BUS RESET OCCURRED"},
        {0x2A, 0x01, "MODE PARAMETERS CHANGED"},
        {0x31, 0x00, "MEDIUM FORMAT CORRUPTED"},
        {0x32, 0x00, "NO DEFECT SPARE LOCATION AVAILABLE"},
        {0x39, 0x00, "SAVING PARAMETERS NOT SUPPORTED"},
        {0x3A, 0x00, "MEDIUM NOT PRESENT"},
        {0x3E, 0x00, "LOGICAL UNIT HAS NOT SELF-CONFIGURED YET"},
        {0x3E, 0x03, "LOGICAL UNIT FAILED SELF-TEST"},
        {0x3F, 0x01, "MICROCODE HAS BEEN CHANGED"},
        {0x3F, 0x0E, "REPORTED LUNS DATA HAS CHANGED"},
        {0x3F, 0x16, "MICROCODE HAS BEEN CHANGED WITHOUT RESET"},
        {0x44, 0x00, "INTERNAL TARGET FAILURE"},
        {0x47, 0x00, "SCSI PARITY ERROR"},
        {0x4E, 0x00, "OVERLAPPED COMMANDS ATTEMPTED"},
        {0x5D, 0x00, "FAILURE PREDICTION THRESHOLD EXCEEDED"},
    };
    for (const auto& row : rows) {
        const char* name = scsi::AdditionalSenseName(row.asc, row.ascq);
        // A null becomes "(none)", so a pair missing from the table fails with readable text. The
        // pair is printed in decimal: 29h/01h shows as 41/1.
        EXPECT_STREQ(name != nullptr ? name : "(none)", row.name) << int(row.asc) << "/" << int(row.ascq);
    }
    // A known code with an unlisted qualifier gives null; it does not fall back to the name of
    // 29/00.
    EXPECT_EQ(scsi::AdditionalSenseName(0x29, 0x7F), nullptr);
    // Codes from 80h up are vendor specific, so there is no standard name to give.
    EXPECT_EQ(scsi::AdditionalSenseName(0x80, 0x00), nullptr);
}

} // namespace
} // namespace veldrane
