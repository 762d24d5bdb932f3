// What the tool's tests build their cases from: a console whose output can be
// read back, the answers a user types, and the library's records.
#pragma once

#include "tool/ConsoleWriter.h"
#include "tool/Inventory.h"
#include "veldrane.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace ombrelix::test {

// A console writing into a temporary file.
class CapturedConsole {
public:
    CapturedConsole();
    ~CapturedConsole();
    CapturedConsole(const CapturedConsole&) = delete;
    CapturedConsole& operator=(const CapturedConsole&) = delete;

    ConsoleWriter& Writer() { return writer_; }
    // Everything written so far.
    std::string Text() const;

private:
    std::FILE* file_;
    ConsoleWriter writer_;
};

// The user's answers as a stream positioned at their start.
class TypedInput {
public:
    explicit TypedInput(const std::string& text);
    ~TypedInput();
    TypedInput(const TypedInput&) = delete;
    TypedInput& operator=(const TypedInput&) = delete;

    std::FILE* Stream() const { return file_; }
    // What has not been read yet.
    std::string Rest() const;

private:
    std::FILE* file_;
};

// Copies text into a record's text field, zero-padded.
template <std::size_t N>
void SetText(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

AdapterInfo AdapterRecord(std::uint32_t index, std::uint32_t adapterClass, const char* driverName,
                          const char* vendorName, const char* adapterName, std::uint32_t initiatorId = 7);

// A disk at adapter:channel:target; the inquiry text holds 8 characters of
// vendor and 16 of product identification.
DeviceRecord DeviceRecordAt(std::uint8_t adapter, std::uint8_t channel, std::uint8_t target,
                            const char* inquiryId = "DISKCO  DK318404LC      ", const char* revision = "0001");

// A logical drive with its members given as (channel, target) on its own adapter.
LogicalDriveInfo LogicalDrive(std::uint8_t adapter, std::uint8_t channel, std::uint8_t target,
                              std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> members,
                              std::uint32_t raidLevel = 5, std::uint32_t state = LOGICAL_DRIVE_ONLINE,
                              std::uint32_t sizeBlocks = 0);

// An inventory of these adapters and devices, every upgrade record zeroed.
void FillInventory(Inventory& inventory, const std::vector<AdapterInfo>& adapters,
                   const std::vector<DeviceRecord>& devices);

void SetUpgrade(Inventory& inventory, std::uint32_t deviceIndex, std::uint32_t state, const char* imageFile = "",
                const char* proposedRevision = "");

} // namespace ombrelix::test
