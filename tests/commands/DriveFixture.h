// Drives on one simulated port for the tests of the drive commands: a library
// over a machine whose port 0 carries the given devices on bus 0, with its
// adapters built and the log cleared, so that the log holds only what the
// call under test sent; and the device commands in the log.
#pragma once

#include "support/Hex.h"
#include "support/LibraryFixture.h"
#include "windows/Records.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veldrane::testing {

constexpr uint32_t kPassThrough = 0x4D004;
constexpr uint32_t kSmartGetVersion = 0x74080;
constexpr uint32_t kSmartSend = 0x7C084;
constexpr uint32_t kSmartReceive = 0x7C088;

constexpr char kSmartVersionCall[] = "SMART version";
constexpr char kSmartSendCall[] = "SMART send";
constexpr char kSmartReceiveCall[] = "SMART receive";

// The commands the tests expect, as the device sees them.
constexpr char kInquiry[] = "12 00 00 00 F0 00";
constexpr char kSupportedPages[] = "4D 00 40 00 00 00 00 01 FF 00";

// The description of one port with the driver and the devices on bus 0.
inline std::string OnePortDescription(const std::string& devices, const char* driver)
{
    std::string json = R"({"ports": [{"driver": ")";
    json += driver;
    json += R"(", "buses": [{"devices": [)";
    json += devices;
    json += "]}]}]}";
    return json;
}

struct OnePort {
    // `devices`: the elements of the bus's device list.
    explicit OnePort(const std::string& devices, const char* driver = "aic78xx")
        : machine(MachineFor(OnePortDescription(devices, driver))), library(LibraryOver(machine))
    {
        static_cast<void>(library->Adapters().BuildAdapters());
        machine->ClearLog();
    }

    std::shared_ptr<sim::Machine> machine;
    std::unique_ptr<Library> library;
};

// A firmware image of length bytes whose bytes 16-19 carry the revision it
// brings, "C003" (a drive described with "revisionOffset": 16 reports it once
// the image is taken).
inline std::vector<uint8_t> RevisionImage(uint32_t length)
{
    std::vector<uint8_t> image(length);
    for (uint32_t i = 0; i < length; ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
    if (length >= 20) std::copy_n("C003", 4, image.begin() + 16);
    return image;
}

using Commands = std::vector<std::string>;

// Whether a pass-through request is addressed to the target.
inline bool AddressedTo(const sim::Request& request, uint8_t target)
{
    constexpr std::size_t at = offsetof(win::ScsiPassThrough, targetId);
    return request.input.size() > at && request.input[at] == target;
}

// The device commands since the last clear, in order: each pass-through by
// its command bytes, each SMART call as kSmartVersionCall and so on. The
// requests with which the library keeps its map of host devices are left out,
// and so are the pass-throughs to other targets than `target` when it is given.
inline Commands DeviceCommands(const sim::Machine& machine, std::optional<uint8_t> target = std::nullopt)
{
    Commands commands;
    for (const sim::Request& request : RequestsOf(machine, sim::Operation::Control)) {
        if (request.code == kPassThrough) {
            if (!target || AddressedTo(request, *target)) commands.push_back(Hex(request.command));
        } else if (request.code == kSmartGetVersion) {
            commands.push_back(kSmartVersionCall);
        } else if (request.code == kSmartSend) {
            commands.push_back(kSmartSendCall);
        } else if (request.code == kSmartReceive) {
            commands.push_back(kSmartReceiveCall);
        }
    }
    return commands;
}

} // namespace veldrane::testing
