// Command descriptor blocks: the blocks the library sends, built field by field
// as the SCSI primary and block command sets lay them out, and the bytes a
// command moves in its data phase. Multi-byte fields are big-endian.
#pragma once

#include "scsi/Layout.h"

#include <array>
#include <cstdint>

namespace veldrane {

constexpr uint32_t kMaxCdbLength = 16;

// One command descriptor block: its first `length` bytes are sent, the rest are zero.
struct Cdb {
    std::array<uint8_t, kMaxCdbLength> bytes{};
    uint8_t length = 0;
};

// The PC field of MODE SENSE.
enum class ModePageControl : uint8_t { Current = 0, Changeable = 1, Default = 2, Saved = 3 };
// The PC field of LOG SENSE and LOG SELECT.
enum class LogPageControl : uint8_t {
    CurrentThreshold = 0,
    CurrentCumulative = 1,
    DefaultThreshold = 2,
    DefaultCumulative = 3
};
// The MODE field of WRITE BUFFER for a microcode download.
enum class WriteBufferMode : uint8_t { DownloadSave = 0x05, DownloadOffsetsSave = 0x07 };

// 6-byte blocks. Allocation lengths are one byte, as the transport reads them
// (DataPhaseLength below).
Cdb TestUnitReadyCdb();
Cdb RequestSenseCdb(uint8_t allocationLength);
// No parameter list: the drive formats with its current settings.
Cdb FormatUnitCdb();
// The low 21 bits of the address; `blocks` 0 would mean 256 to the drive but
// moves nothing for the transport, so callers never send it.
Cdb Read6Cdb(uint32_t logicalBlock, uint8_t blocks);
// Standard INQUIRY data.
Cdb InquiryCdb(uint8_t allocationLength);
// A vital product data page (EVPD set).
Cdb InquiryVpdCdb(uint8_t page, uint8_t allocationLength);
// The most a MODE SENSE(6) reply can hold: its allocation length is one byte.
constexpr uint8_t kModeSense6Allocation = 0xFF;
Cdb ModeSense6Cdb(bool disableBlockDescriptors, ModePageControl control, uint8_t page, uint8_t allocationLength);
Cdb ModeSelect6Cdb(bool pageFormat, bool savePages, uint8_t parameterListLength);
// No parameter list; `selfTestCode` is taken by its low three bits.
Cdb SendDiagnosticCdb(uint8_t selfTestCode, bool selfTest);

// 10-byte blocks.
Cdb ReadCapacity10Cdb();
Cdb LogSenseCdb(LogPageControl control, uint8_t page, uint16_t parameterPointer, uint16_t allocationLength);
Cdb LogSelectCdb(bool parameterCodeReset, bool saveParameters, LogPageControl control, uint16_t parameterListLength);
// Offset and length are 24-bit fields; callers keep them below 16 MiB.
Cdb WriteBufferCdb(WriteBufferMode mode, uint8_t bufferId, uint32_t bufferOffset, uint32_t parameterListLength);

// Bytes the command moves in its data phase, by operation code. Bytes beyond
// cdbLength count as zero; a block of no byte or of more than kMaxCdbLength
// bytes moves none, and none of it is read.
uint32_t DataPhaseLength(const uint8_t* cdb, uint32_t cdbLength);

} // namespace veldrane
