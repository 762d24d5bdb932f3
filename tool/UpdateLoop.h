// The interactive part of the tool: screens, a disk number, the checks, a
// confirmation and the firmware download, round after round until the user
// leaves with 0, x or q (or standard input ends).
#pragma once

#include "tool/ConsoleWriter.h"
#include "tool/Inventory.h"
#include "tool/LibraryCalls.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace ombrelix {

// What the loop works with: the inventory, the library, where it writes and
// where it reads the user's answers.
struct Session {
    Inventory& inventory;
    const LibraryCalls& library;
    ConsoleWriter& console;
    std::FILE* input;
};

struct DeviceAddress {
    std::uint8_t adapter;
    std::uint8_t channel;
    std::uint8_t target;
};

// One line of input, consumed whole up to its line feed; the start of it is
// kept in line. False at the end of the input with nothing read.
bool ReadAnswer(std::FILE* input, std::string& line);

// The decimal value of the digits at the start of text. A value beyond what
// a signed 32-bit number holds gives the largest one, which no disk number
// reaches.
std::int32_t LeadingNumber(const std::string& text);

void RunUpdateLoop(Session& session, bool fiberOnly);

// Asks for "Y"; true when the answer starts with y or Y.
bool ConfirmUpdate(Session& session);

// Reports on the adapter and the drive, reads the image file and downloads
// it. The adapter is closed afterwards whatever happened. Returns 0 or the
// status of the step that failed.
StatusCode DownloadFirmware(Session& session, DeviceAddress address, const char* imageFile);

} // namespace ombrelix
