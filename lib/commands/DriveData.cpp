#include "commands/DriveData.h"

#include "scsi/SenseData.h"

#include <algorithm>
#include <cstring>

namespace veldrane {

Status CommandForData(Adapter& adapter, uint8_t channel, uint8_t target, const Cdb& cdb)
{
    return adapter.CommandForReply(channel, target, cdb.bytes.data(), cdb.length);
}

const uint8_t* ReplyBytes(Adapter& adapter, uint32_t length, uint32_t* available)
{
    const uint8_t* data = adapter.GetBuffer(0);
    *available = data ? std::min(length, adapter.BufferCapacity()) : 0;
    return data;
}

SenseCodes LastSenseCodes(Adapter& adapter)
{
    uint8_t* sense = nullptr;
    uint32_t length = 0;
    SenseCodes codes;
    if (adapter.GetControllerData(&sense, &length) == 0 || sense == nullptr) return codes;
    const SenseData read = ReadSenseData(sense, length);
    if (!read.asc || !read.ascq) return codes;
    codes.present = true;
    codes.asc = *read.asc;
    codes.ascq = *read.ascq;
    return codes;
}

} // namespace veldrane
