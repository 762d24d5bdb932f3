#include "adapters/PassThroughAdapter.h"

#include "adapters/PassThrough.h"

namespace veldrane {

PassThroughAdapter::~PassThroughAdapter() { static_cast<void>(PassThroughAdapter::Close()); }

Status PassThroughAdapter::Close()
{
    opened_ = 0;
    return handle_.Close();
}

Status PassThroughAdapter::ReleaseTarget() { return handle_.IsOpen() ? handle_.Close() : status::kOk; }

Status PassThroughAdapter::GetControllerData(uint8_t** data, uint32_t* length)
{
    uint8_t* raw = RawBuffer();
    if (raw == nullptr) return 0;
    if (data) *data = raw + kPassThroughSenseOffset;
    if (length) *length = PassThroughSenseLength(raw);
    return 1;
}

} // namespace veldrane
