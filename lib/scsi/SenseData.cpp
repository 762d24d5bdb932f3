/*
 * Decodes sense bytes into a SenseData. The response code in the first byte picks the fixed or the
 * descriptor layout, and one helper per layout fills the same structure. Lengths are checked
 * before the bytes are read, so a short reply leaves later fields unset and is not an error.
 */
#include "scsi/SenseData.h"

#include "common/Bytes.h"
#include "scsi/Layout.h"

namespace veldrane {

namespace {

constexpr uint8_t kFixedCurrent = scsi::sense::kCurrentFixed;
constexpr uint8_t kFixedDeferred = 0x71;
constexpr uint8_t kDescriptorCurrent = 0x72;
constexpr uint8_t kDescriptorDeferred = 0x73;

constexpr uint8_t kResponseCodeMask = 0x7F;
// Shares byte 0 with the response code: F0h is 70h, a current error in fixed format, with a valid
// information field.
constexpr uint8_t kValidBit = 0x80;
constexpr uint8_t kSenseKeyMask = 0x0F;
constexpr uint8_t kSksvBit = scsi::sense::kKeySpecificValid;

// Fixed format: byte offsets.
constexpr uint32_t kFixedKey = scsi::sense::kKey;
constexpr uint32_t kFixedInformation = 3;
constexpr uint32_t kFixedAsc = scsi::sense::kAsc;
constexpr uint32_t kFixedAscq = scsi::sense::kAscq;
constexpr uint32_t kFixedSksv = scsi::sense::kKeySpecific;
constexpr uint32_t kFixedProgress = scsi::sense::kProgress;

// Descriptor format: byte offsets.
constexpr uint32_t kDescriptorKey = 1;
constexpr uint32_t kDescriptorAsc = 2;
constexpr uint32_t kDescriptorAscq = 3;

void ReadFixed(const uint8_t* sense, uint32_t length, SenseData& data)
{
    if (length > kFixedKey) data.key = static_cast<uint8_t>(sense[kFixedKey] & kSenseKeyMask);
    if ((sense[0] & kValidBit) != 0 && length >= kFixedInformation + 4) {
        data.information = ReadBe(sense + kFixedInformation, 4);
    }
    if (length > kFixedAsc) data.asc = sense[kFixedAsc];
    if (length > kFixedAscq) data.ascq = sense[kFixedAscq];
    // Under other keys the same bytes mean something else, for ILLEGAL REQUEST a field pointer. An
    // absent key equals neither value, so it rules out progress too.
    const bool progressKey = data.key == scsi::sense::kNoSense || data.key == scsi::sense::kNotReady;
    if (progressKey && length >= kFixedProgress + 2 && (sense[kFixedSksv] & kSksvBit) != 0) {
        data.progress = static_cast<uint16_t>(ReadBe(sense + kFixedProgress, 2));
    }
}

// Key, ASC and ASCQ fill bytes 1 to 3 here, so four returned bytes are enough for all three.
void ReadDescriptor(const uint8_t* sense, uint32_t length, SenseData& data)
{
    if (length > kDescriptorKey) data.key = static_cast<uint8_t>(sense[kDescriptorKey] & kSenseKeyMask);
    if (length > kDescriptorAsc) data.asc = sense[kDescriptorAsc];
    if (length > kDescriptorAscq) data.ascq = sense[kDescriptorAscq];
}

} // namespace

SenseData ReadSenseData(const uint8_t* sense, uint32_t length)
{
    SenseData data;
    if (sense == nullptr || length == 0) return data;
    // The mask drops the VALID bit, which would otherwise keep F0h from matching 70h.
    const uint8_t responseCode = sense[0] & kResponseCodeMask;
    if (responseCode == kFixedCurrent || responseCode == kFixedDeferred) {
        data.format = SenseFormat::Fixed;
        data.deferred = responseCode == kFixedDeferred;
        ReadFixed(sense, length, data);
    } else if (responseCode == kDescriptorCurrent || responseCode == kDescriptorDeferred) {
        data.format = SenseFormat::Descriptor;
        data.deferred = responseCode == kDescriptorDeferred;
        ReadDescriptor(sense, length, data);
    }
    return data;
}

} // namespace veldrane
