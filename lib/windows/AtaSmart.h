// The ATA SMART command as the host's IDE registers carry it (IdeRegisters in
// Records.h): command B0h with its signature in the cylinder registers, the
// feature choosing the operation, and the signature a drive answers when a
// failure threshold is exceeded.
#pragma once

#include <cstdint>

namespace veldrane::win::ata {

constexpr uint8_t kSmartCommand = 0xB0;
constexpr uint8_t kSmartCylinderLow = 0x4F;
constexpr uint8_t kSmartCylinderHigh = 0xC2;
constexpr uint8_t kThresholdExceededLow = 0xF4;
constexpr uint8_t kThresholdExceededHigh = 0x2C;
constexpr uint8_t kMasterDrive = 0xA0; // drive/head register of the first drive

// Features.
constexpr uint8_t kSmartReadData = 0xD0;
constexpr uint8_t kSmartReadThresholds = 0xD1;
constexpr uint8_t kSmartEnableOperations = 0xD8;
constexpr uint8_t kSmartReturnStatus = 0xDA;

} // namespace veldrane::win::ata
