// A stand-in for the vendor array library, built here and installed as
// "AfaApi.dll" by the Wine check: the six functions over one scripted
// controller behind "\\.\ZQN0" with one mirror of two disks.
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uintptr_t kHandle = 0x5A51;
constexpr uint8_t kEntry[12] = {1, 0, 0, 0, 'S', 'C', 'R', 'I', 'P', 'T', 'E', 'D'};

void Put32(uint8_t* p, uint32_t value) { std::memcpy(p, &value, sizeof value); }

} // namespace

extern "C" {

__declspec(dllexport) uint32_t
    __cdecl FsaOpenAdapterA(const char* name, uint32_t, uint32_t version, uint32_t, std::uintptr_t* handle, uint32_t)
{
    if (name == nullptr || handle == nullptr || std::strcmp(name, "\\\\.\\ZQN0") != 0 || version != 4605) return 0;
    *handle = kHandle;
    return 1;
}

__declspec(dllexport) void __cdecl FsaCloseAdapter(std::uintptr_t) {}

// The general information: version 3.1-7 BET, 4624 at byte 284, 64 MB, the
// name "Scripted".
__declspec(dllexport) void __cdecl FsaGetGeneralInformation(std::uintptr_t handle, uint8_t* record)
{
    if (handle != kHandle || record == nullptr) return;
    std::memset(record, 0, 568);
    record[280] = 7;
    record[281] = 3;
    record[282] = 1;
    record[283] = 3;
    Put32(record + 284, 4624);
    Put32(record + 316, 64u << 20);
    const char* name = "Scripted";
    for (size_t i = 0; name[i] != 0; ++i) record[436 + 2 * i] = static_cast<uint8_t>(name[i]);
}

__declspec(dllexport) uint32_t __cdecl FsaGetSmartDeviceInfo() { return 0; }

__declspec(dllexport) uint32_t
    __cdecl FsaGetContainerList(std::uintptr_t handle, uint32_t* stamp, uint32_t size, uint32_t* count, uint8_t* list)
{
    if (handle != kHandle || stamp == nullptr || count == nullptr || list == nullptr || size < sizeof kEntry) return 0;
    *stamp = 77;
    *count = 1;
    std::memcpy(list, kEntry, sizeof kEntry);
    return 1;
}

// A mirror (type 1), Online (4), of 1 GiB, on channel 0 targets 0 and 1.
__declspec(dllexport) uint32_t __cdecl FsaGetContainerInfo(std::uintptr_t handle, uint32_t, const uint8_t* entry,
                                                           uint8_t* information, uint32_t size)
{
    if (handle != kHandle || entry == nullptr || information == nullptr || size < 544) return 0;
    if (std::memcmp(entry, kEntry, sizeof kEntry) != 0) return 0;
    std::memset(information, 0, 544);
    Put32(information + 28, 1);
    Put32(information + 36, 4);
    Put32(information + 60, 0xFFFFFFFFu);
    Put32(information + 64, 1);
    Put32(information + 76, 0); // size: 1 GiB, the high half 0
    Put32(information + 72, 1u << 30);
    Put32(information + 264, 2);
    information[480 + 4] = 0;
    information[480 + 5] = 0;
    information[512 + 4] = 0;
    information[512 + 5] = 1;
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

} // extern "C"
