/*
 * Turns a SMART feature into a host control code and a request record, and reads capabilities and
 * drive state out of the replies. The functions keep no state; the caller owns the buffers and
 * makes the host call between building and reading. A reply field counts only when the returned
 * byte count covers it.
 */
#include "adapters/generic/SmartCommand.h"

#include "common/Bytes.h"

#include "windows/ControlCodes.h"

#include <cstddef>

namespace veldrane {

namespace {

struct SmartCode {
    uint8_t feature;
    uint32_t code;
};

// Ends with a zero feature.
constexpr SmartCode kSmartCodes[] = {
    {win::ata::kSmartEnableOperations, win::kSmartSendDriveCommand},
    {win::ata::kSmartReturnStatus, win::kSmartSendDriveCommand},
    {win::ata::kSmartReadThresholds, win::kSmartRcvDriveData},
    {win::ata::kSmartReadData, win::kSmartRcvDriveData},
    {0, 0},
};

constexpr uint32_t kSectorSize = 512;

} // namespace

uint32_t SmartControlCode(uint8_t feature)
{
    // The zero row stops the loop before any comparison, so feature 0 also yields 0.
    for (const SmartCode* row = kSmartCodes; row->feature != 0; ++row) {
        if (row->feature == feature) return row->code;
    }
    return 0;
}

void BuildSmartCommand(uint8_t* block, uint8_t feature)
{
    win::SendCmdInParams fields{};
    fields.bufferSize = kSectorSize;
    fields.registers.features = feature;
    fields.registers.cylinderLow = win::ata::kSmartCylinderLow;
    fields.registers.cylinderHigh = win::ata::kSmartCylinderHigh;
    fields.registers.driveHead = win::ata::kMasterDrive;
    fields.registers.command = win::ata::kSmartCommand;
    fields.driveNumber = 0;
    StoreRecord(block, fields);
}

uint32_t SmartCapabilities(const uint8_t* reply, uint32_t returned)
{
    win::GetVersionInParams version;
    LoadRecord(reply, returned, &version);
    // The whole capability word must have arrived: it occupies bytes 4 to 7, so 8 returned bytes
    // are enough and 7 give 0.
    return returned >= offsetof(win::GetVersionInParams, capabilities) + sizeof version.capabilities
               ? version.capabilities
               : 0;
}

uint32_t SmartStateOf(const uint8_t* reply, uint32_t returned)
{
    // The drive's output registers follow the buffer size; a drive whose
    // failure threshold is exceeded answers cylinder low F4h, high 2Ch.
    win::SendCmdOutParams out;
    LoadRecord(reply, returned, &out);
    // Cylinder high is the later of the two registers, at byte 8, so 9 returned bytes cover both;
    // with 8 the answer is "no failure".
    if (returned > offsetof(win::SendCmdOutParams, registers.cylinderHigh) &&
        out.registers.cylinderLow == win::ata::kThresholdExceededLow &&
        out.registers.cylinderHigh == win::ata::kThresholdExceededHigh) {
        return kSmartFailurePredicted;
    }
    return kSmartNoFailure;
}

} // namespace veldrane
