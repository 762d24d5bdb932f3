// The AMI controller's replies to its identification and configuration
// commands, as the controller's data layouts (windows/AmiRequests.h) place
// them; every byte not listed there is 0.
#include <algorithm>

#include "common/Bytes.h"
#include "sim/controllers/ami/AmiController.h"
#include "windows/AmiRequests.h"

namespace veldrane::sim {

namespace {

using namespace win::ami;

// The bytes must fit behind offset; nothing is checked here.
void PutBytes(Bytes& reply, size_t offset, const Bytes& bytes)
{
    std::copy(bytes.begin(), bytes.end(), reply.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The packed form holds both numbers in the second byte and leaves the first at 0: channel 2,
// target 5 becomes 25h. Otherwise each number has a byte of its own.
void PutDrive(uint8_t* entry, const AmiDriveSpec& drive, bool packed)
{
    if (packed) {
        entry[1] = static_cast<uint8_t>((drive.channel << 4) | (drive.target & 0x0F));
    } else {
        entry[0] = drive.channel;
        entry[1] = drive.target;
    }
}

} // namespace

Bytes AmiIdentificationReply(const AmiControllerSpec& controller, bool extendedForm)
{
    // Given bytes replace both forms, whichever command asked, and keep their own length.
    if (controller.identificationHex) return *controller.identificationHex;
    if (!extendedForm) {
        Bytes reply(basic::kLength, 0);
        PutBytes(reply, basic::kFirmware, controller.firmware);
        reply[basic::kMemoryMB] = static_cast<uint8_t>(controller.memoryMB);
        PutBytes(reply, basic::kBios, controller.bios);
        return reply;
    }
    Bytes reply(extended::kLength, 0);
    PutBytes(reply, extended::kFirmware, controller.firmware);
    PutBytes(reply, extended::kBios, controller.bios);
    // Copied without a length check; ReadIdentity limits the name to its field.
    std::copy(controller.productName.begin(), controller.productName.end(), reply.begin() + extended::kProductName);
    WriteLe16(&reply[extended::kMemoryMB], static_cast<uint16_t>(controller.memoryMB));
    WriteLe16(&reply[extended::kModelCode], static_cast<uint16_t>(controller.modelCode));
    return reply;
}

Bytes AmiConfigurationReply(const AmiControllerSpec& controller, bool extendedLayout)
{
    if (controller.configurationHex) return *controller.configurationHex;
    const ConfigLayout& layout = extendedLayout ? kExtendedLayout : kBasicLayout;
    const std::vector<AmiLogicalDriveSpec>& drives = controller.logicalDrives;
    // Sized to the records in use rather than to the full data area, so without logical drives
    // only the header comes back.
    Bytes reply(config::kFirstRecord + drives.size() * layout.recordLength, 0);
    reply[config::kDriveCount] = static_cast<uint8_t>(drives.size());
    for (size_t i = 0; i < drives.size(); ++i) {
        const AmiLogicalDriveSpec& drive = drives[i];
        // Both layouts share the offsets inside a record and differ in its length, the span length
        // and the drive address form.
        uint8_t* record = &reply[config::kFirstRecord + i * layout.recordLength];
        record[config::kSpanCount] = static_cast<uint8_t>(drive.spans.size());
        record[config::kRaidLevel] = drive.raidLevel;
        record[config::kState] = drive.state;
        // One number stands for all spans, which ReadLogicalDrive holds to equal size.
        record[config::kDrivesPerSpan] = static_cast<uint8_t>(drive.spans.empty() ? 0 : drive.spans[0].drives.size());
        for (size_t j = 0; j < drive.spans.size(); ++j) {
            // Spans sit at fixed distances, so unused spans at the end of a record stay 0.
            uint8_t* span = record + config::kFirstSpan + j * layout.spanLength;
            WriteLe32(span + config::kSpanBlocks, drive.spans[j].blocks);
            for (size_t k = 0; k < drive.spans[j].drives.size(); ++k) {
                PutDrive(span + config::kFirstDrive + k * config::kDriveEntry, drive.spans[j].drives[k],
                         layout.packedAddress);
            }
        }
    }
    return reply;
}

} // namespace veldrane::sim
