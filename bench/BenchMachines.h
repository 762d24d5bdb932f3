// Simulated machines for the benchmarks, as host descriptions: many disks on
// plain SCSI ports, and one disk that takes a firmware image.
#pragma once

#include <cstdint>
#include <string>

namespace veldrane::bench {

// ports plain SCSI ports (at most 16, the port table's size), each with
// buses buses of disksPerBus disks (targets 0.. skipping the initiator's 7).
std::string DiskFarm(uint32_t ports, uint32_t buses, uint32_t disksPerBus);

// One plain SCSI port with one disk at target 2 whose definitions give it
// downloads in 32 KiB chunks at running offsets, taking an image of
// imageBytes bytes.
std::string DownloadDisk(uint32_t imageBytes);

} // namespace veldrane::bench
