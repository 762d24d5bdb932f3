// The host description read from JSON: what the simulated machine is made of.
// The reader (DescriptionReader.h) fills it; the machine derives its registry,
// files and device replies from it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sim/Bytes.h"
#include "sim/Registry.h"

namespace veldrane::sim {

// A refused description: place is a JSON pointer ("/ports/0/driver") or
// "line:column" for malformed text.
struct DescriptionError : std::runtime_error {
    DescriptionError(std::string where, const std::string& what) : std::runtime_error(what), place(std::move(where)) {}
    std::string place;
};

struct RegistryEditSpec {
    std::string place; // where the edit stands in the description
    std::string key;   // below HKEY_LOCAL_MACHINE
    bool removeKey = false;
    std::vector<RegistryValue> values;
    std::vector<std::string> removeValues;
};

struct DeviceSpec {
    uint32_t target = 0;
    uint32_t lun = 0;
    Bytes inquiry; // the device's whole INQUIRY data
    bool cached = true;
    bool claimed = true;
    uint8_t PeripheralType() const { return inquiry.empty() ? uint8_t{0x1F} : static_cast<uint8_t>(inquiry[0] & 0x1F); }
};

struct BusSpec {
    std::vector<DeviceSpec> devices;
};

struct PortSpec {
    uint32_t number = 0;
    std::optional<std::string> driver;
    std::vector<uint32_t> initiatorIds;
    std::vector<BusSpec> buses;
    std::optional<Bytes> inquiryCache; // replaces the derived cache bytes
};

struct ServiceSpec {
    std::string name;
    std::optional<RegistryValue> imagePath;
};

struct FileSpec {
    std::string path; // absolute, backslashes
    Bytes content;
};

struct Description {
    std::string windowsDirectory = "C:\\WINNT";
    std::string systemDirectory = "C:\\WINNT\\system32";
    std::string currentDirectory = "C:\\";
    std::vector<std::pair<std::string, std::string>> environment;
    uint32_t memoryMB = 256;
    uint32_t pageSize = 4096;
    uint32_t wallSeconds = 1000000000;
    uint32_t tickMilliseconds = 600000;
    std::vector<PortSpec> ports;
    std::vector<ServiceSpec> services;
    std::vector<std::string> folders; // absolute, backslashes
    std::vector<FileSpec> files;
    std::vector<RegistryEditSpec> registry;
};

} // namespace veldrane::sim
