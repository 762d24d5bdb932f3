#include "fuzz/support/PassThroughReply.h"

#include "scsi/SenseData.h"

namespace veldrane::fuzz {

void SendInquiryAndReadSense(Adapter& adapter)
{
    // A family that opens nothing before its commands (the fiber array) may
    // refuse Open on a host without ports and still send them.
    static_cast<void>(adapter.Open());
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    static_cast<void>(adapter.CommandIn(0, 1, inquiry, sizeof inquiry));
    uint8_t* sense = nullptr;
    uint32_t length = 0;
    static_cast<void>(adapter.GetControllerData(&sense, &length));
    if (sense != nullptr) static_cast<void>(ReadSenseData(sense, length));
    static_cast<void>(adapter.Close());
}

} // namespace veldrane::fuzz
