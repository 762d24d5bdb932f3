// Where the fields of SCSI data lie, as the SCSI Primary and Block Commands
// standards lay them out: standard INQUIRY data, READ CAPACITY(10) data,
// fixed-format sense data, the mode parameter header of MODE SENSE(6)/MODE
// SELECT(6), log pages and their parameters, with the operation codes, status
// bytes and sense codes the library and the simulated devices speak.
// Multi-byte fields are big-endian (ReadBe/WriteBe).
#pragma once

#include "common/Status.h"

#include <cstddef>
#include <cstdint>

namespace veldrane::scsi {

// Operation codes.
namespace opcode {
constexpr uint8_t kTestUnitReady = 0x00;
constexpr uint8_t kRequestSense = 0x03;
constexpr uint8_t kFormatUnit = 0x04;
constexpr uint8_t kRead6 = 0x08;
constexpr uint8_t kInquiry = 0x12;
constexpr uint8_t kModeSelect6 = 0x15;
constexpr uint8_t kModeSense6 = 0x1A;
constexpr uint8_t kSendDiagnostic = 0x1D;
constexpr uint8_t kReadCapacity10 = 0x25;
constexpr uint8_t kRead10 = 0x28;
constexpr uint8_t kWriteBuffer = 0x3B;
constexpr uint8_t kLogSelect = 0x4C;
constexpr uint8_t kLogSense = 0x4D;
} // namespace opcode

// Status bytes, and the statuses a device answers with them.
constexpr uint8_t kStatusGood = 0x00;
constexpr uint8_t kStatusCheckCondition = 0x02;
inline constexpr Status kCheckCondition = Status::Device(kStatusCheckCondition);

// Standard INQUIRY data.
namespace inquiry {
constexpr size_t kPeripheral = 0; // qualifier (bits 5-7) and device type (bits 0-4)
constexpr size_t kRemovable = 1;  // bit 7: removable medium
constexpr size_t kVersion = 2;
constexpr size_t kResponseFormat = 3;
constexpr size_t kAdditionalLength = 4; // bytes that follow this one
constexpr size_t kVendor = 8;
constexpr size_t kVendorWidth = 8;
constexpr size_t kProduct = 16;
constexpr size_t kProductWidth = 16;
constexpr size_t kRevision = 32;
constexpr size_t kRevisionWidth = 4;
constexpr size_t kSerial = 36; // vendor specific; where the devices keep their serial number
constexpr size_t kSerialWidth = 20;
constexpr uint8_t kTypeMask = 0x1F;
constexpr uint8_t kQualifierShift = 5;
constexpr uint8_t kRemovableBit = 0x80;
constexpr uint8_t kResponseFormatMask = 0x0F;
constexpr size_t kHeaderLength = kAdditionalLength + 1; // the bytes the additional length does not count
// Peripheral device types.
constexpr uint8_t kTypeDisk = 0;
constexpr uint8_t kTypeTape = 1;
constexpr uint8_t kTypeCdrom = 5;
constexpr uint8_t kTypeScanner = 6;
constexpr uint8_t kTypeOptical = 7;
} // namespace inquiry

// READ CAPACITY(10) data.
namespace capacity {
constexpr size_t kLastBlock = 0;   // 4 bytes: the last logical block address
constexpr size_t kBlockLength = 4; // 4 bytes: bytes per logical block
constexpr size_t kDataLength = 8;
} // namespace capacity

// Fixed-format sense data.
namespace sense {
constexpr size_t kResponseCode = 0;
constexpr size_t kKey = 2;              // bits 0-3
constexpr size_t kAdditionalLength = 7; // bytes that follow this one
constexpr size_t kAsc = 12;
constexpr size_t kAscq = 13;
constexpr size_t kKeySpecific = 15; // bit 7 SKSV: bytes 15-17 are valid
constexpr size_t kProgress = 16;    // 2 bytes: the progress indication, of 65536
constexpr size_t kFixedLength = 18;
constexpr uint8_t kCurrentFixed = 0x70;
constexpr uint8_t kKeySpecificValid = 0x80;
// Sense keys.
constexpr uint8_t kNoSense = 0x0;
constexpr uint8_t kNotReady = 0x2;
constexpr uint8_t kMediumError = 0x3;
constexpr uint8_t kHardwareError = 0x4;
constexpr uint8_t kIllegalRequest = 0x5;
constexpr uint8_t kUnitAttention = 0x6;
} // namespace sense

// Additional sense codes and qualifiers.
struct AdditionalSense {
    uint8_t asc;
    uint8_t ascq;
};
namespace asc {
constexpr AdditionalSense kBecomingReady{0x04, 0x01};
constexpr AdditionalSense kManualInterventionRequired{0x04, 0x03};
constexpr AdditionalSense kFormatInProgress{0x04, 0x04};
constexpr AdditionalSense kSelfTestInProgress{0x04, 0x09};
constexpr AdditionalSense kParameterListLengthError{0x1A, 0x00};
constexpr AdditionalSense kInvalidOpcode{0x20, 0x00};
constexpr AdditionalSense kLbaOutOfRange{0x21, 0x00};
constexpr AdditionalSense kInvalidFieldInCdb{0x24, 0x00};
constexpr AdditionalSense kLogicalUnitNotSupported{0x25, 0x00};
constexpr AdditionalSense kInvalidFieldInParameterList{0x26, 0x00};
constexpr AdditionalSense kSavingNotSupported{0x39, 0x00};
constexpr AdditionalSense kMediumNotPresent{0x3A, 0x00};
constexpr AdditionalSense kFailedSelfTest{0x3E, 0x03};
constexpr AdditionalSense kFailurePredictionThresholdExceeded{0x5D, 0x00};
} // namespace asc

// MODE SENSE(6) and MODE SELECT(6) parameter lists: the header, an optional
// block descriptor, then the pages.
namespace mode {
constexpr size_t kDataLength = 0; // bytes that follow this one; reserved in MODE SELECT
constexpr size_t kMediumType = 1;
constexpr size_t kDeviceSpecific = 2;
constexpr size_t kBlockDescriptorLength = 3;
constexpr size_t kHeaderLength = 4;
// Short block descriptor of a direct-access device.
constexpr size_t kDescriptorBlocks = 0;      // 4 bytes
constexpr size_t kDescriptorBlockLength = 5; // 3 bytes
constexpr size_t kDescriptorLength = 8;
// A page: its code, its length, then its parameters.
constexpr size_t kPageCode = 0; // bits 0-5; bit 6 SPF, bit 7 PS (savable)
constexpr size_t kPageLength = 1;
constexpr size_t kPageHeader = 2;
constexpr uint8_t kPageCodeMask = 0x3F;
constexpr uint8_t kSubpageFormat = 0x40;
constexpr uint8_t kSavable = 0x80;
} // namespace mode

// Log pages: a header, then log parameters, each with its own header.
namespace logpage {
constexpr size_t kPageCode = 0; // bits 0-5; bit 6 SPF, bit 7 DS
constexpr size_t kSubpageCode = 1;
constexpr size_t kPageLength = 2; // 2 bytes: bytes that follow the header
constexpr size_t kPageHeader = 4;
constexpr size_t kParameterCode = 0; // 2 bytes
constexpr size_t kParameterControl = 2;
constexpr size_t kParameterLength = 3; // bytes that follow the parameter header
constexpr size_t kParameterHeader = 4;
constexpr uint8_t kPageCodeMask = 0x3F;
constexpr uint8_t kSubpageFormat = 0x40;
constexpr uint8_t kSupportedPages = 0x00; // the page codes a device has
constexpr uint8_t kSelfTestResultsPage = 0x10;
} // namespace logpage

// One parameter of the self-test results log page (10h).
namespace selftest {
constexpr size_t kCodeAndResult = 4;  // self-test code in bits 5-7, result in bits 0-3
constexpr size_t kSegment = 5;        // the self-test number of a failed segment
constexpr size_t kPowerOnHours = 6;   // 2 bytes: the time stamp
constexpr size_t kFailureAddress = 8; // 8 bytes: address of the first failure
constexpr size_t kSenseKey = 16;      // bits 0-3
constexpr size_t kAsc = 17;
constexpr size_t kAscq = 18;
constexpr size_t kParameterSize = 20; // header included
constexpr size_t kEntries = 20;
constexpr uint8_t kControl = 0x03; // LBIN and LP: binary list parameters
} // namespace selftest

} // namespace veldrane::scsi
