/*
 * Sends SCSI commands through the host's pass-through call on a handle that is opened for a single
 * command or held across several. ScopedTarget decides which applies, and SendPassThrough builds
 * the request, sends it and settles status and sense in the transfer buffer.
 */
#include "adapters/PassThroughAdapter.h"

#include "windows/ControlCodes.h"
#include "windows/Records.h"

#include <cstddef>

namespace veldrane {

// Virtual calls in a destructor do not reach derived classes, so the qualified name says plainly
// which Close runs.
PassThroughAdapter::~PassThroughAdapter() { static_cast<void>(PassThroughAdapter::Close()); } // nothing to report to

Status PassThroughAdapter::Close()
{
    opened_ = 0;
    return handle_.Close();
}

Status PassThroughAdapter::ReleaseTarget() { return handle_.IsOpen() ? handle_.Close() : status::kOk; }

// release_ must be set before ProbeTarget opens the handle, and reached_ reads it; members
// initialise in declaration order, so keep release_ declared ahead of reached_.
PassThroughAdapter::ScopedTarget::ScopedTarget(PassThroughAdapter& adapter, uint8_t channel, uint8_t target)
    : adapter_(adapter), release_(!adapter.handle_.IsOpen()),
      reached_(release_ ? adapter.ProbeTarget(channel, target) : Status(status::kOk))
{
}

PassThroughAdapter::ScopedTarget::~ScopedTarget()
{
    if (release_) static_cast<void>(adapter_.ReleaseTarget()); // the command's status stands
}

bool PassThroughAdapter::GetControllerData(uint8_t** data, uint32_t* length)
{
    return SenseArea(data, length, kPassThroughSenseOffset, &PassThroughSenseLength);
}

Status PassThroughAdapter::SendPassThrough(const PassThroughRequest& request)
{
    uint8_t* raw = RawBuffer();
    if (raw == nullptr) return status::kNotEnoughMemory;
    // Only the first 44 bytes are written, so command-out data already waiting at byte 160
    // survives.
    BuildPassThrough(raw, request);
    uint32_t inSize = 0;
    uint32_t outSize = 0;
    PassThroughSizes(request.dataIn, request.transferLength, &inSize, &outSize);
    uint32_t returned = 0;
    const Status result = handle_.Control(win::kIoctlScsiPassThrough, raw, inSize, outSize, &returned);
    // Runs after failed calls too, so GetControllerData cannot report sense left from an earlier
    // request.
    BoundPassThroughSense(raw, returned, result == status::kOk);
    const Status answered = result == status::kOk ? Status::Device(PassThroughStatus(raw)) : result;
    if (request.dataIn) return answered;
    // The port driver reports in DataTransferLength how much of the data the
    // device took.
    return DataOutResult(answered, request.transferLength, raw, returned,
                         offsetof(win::ScsiPassThrough, dataTransferLength), sizeof(uint32_t));
}

} // namespace veldrane
