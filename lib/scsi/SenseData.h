// Sense data as a device returns it after CHECK CONDITION or to REQUEST SENSE.
// The reader looks only at the bytes that were returned: a field whose bytes
// lie beyond them is absent, never guessed.
#pragma once

#include <cstdint>
#include <optional>

namespace veldrane {

enum class SenseFormat : uint8_t { None, Fixed, Descriptor };

struct SenseData {
    // None for an empty buffer or a response code other than 70h-73h.
    SenseFormat format = SenseFormat::None;
    // 71h and 73h: the error belongs to an earlier command.
    bool deferred = false;
    std::optional<uint8_t> key;
    std::optional<uint8_t> asc;
    std::optional<uint8_t> ascq;
    // Fixed format with the VALID bit set: bytes 3-6.
    std::optional<uint32_t> information;
    // Fixed format, sense key NO SENSE or NOT READY, SKSV set: bytes 16-17, the
    // part of the operation done, in 65536ths.
    std::optional<uint16_t> progress;
};

// Reads key, ASC and ASCQ of either format; information and progress of the
// fixed format only. `length` is the number of sense bytes the device returned.
SenseData ReadSenseData(const uint8_t* sense, uint32_t length);

} // namespace veldrane
