#include "adapters/DevicePaths.h"

#include <cstdio>

namespace veldrane {

void PortPath(char* text, std::size_t size, uint32_t port) { std::snprintf(text, size, "\\\\.\\SCSI%u:", port); }

void PhysicalDrivePath(char* text, std::size_t size, uint32_t disk)
{
    std::snprintf(text, size, "\\\\.\\PhysicalDrive%u", disk);
}

void ScannerPath(char* text, std::size_t size, uint32_t number)
{
    std::snprintf(text, size, "\\\\.\\Scanner%u", number);
}

void TapePath(char* text, std::size_t size, uint32_t number) { std::snprintf(text, size, "\\\\.\\TAPE%u", number); }

void VolumePath(char* text, std::size_t size, char letter) { std::snprintf(text, size, "\\\\.\\%c:", letter); }

void RaidDriverPath(char* text, std::size_t size, uint32_t index) { std::snprintf(text, size, "\\\\.\\ZQN%u", index); }

} // namespace veldrane
