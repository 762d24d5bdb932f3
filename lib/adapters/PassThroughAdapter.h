// What the families that reach their targets through the host's SCSI
// pass-through share: a device handle opened per command or per maintenance
// sequence, closed by Close and ReleaseTarget, and the sense data of the last
// request in the transfer buffer's sense area.
#pragma once

#include "adapters/Adapter.h"
#include "adapters/PassThrough.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

class PassThroughAdapter : public Adapter {
public:
    using Adapter::Adapter;
    ~PassThroughAdapter() override;

    // Clears the opened flag and closes the handle.
    Status Close() override;
    // Closes the handle when it is open.
    Status ReleaseTarget() override;
    // The sense data of the last pass-through.
    bool GetControllerData(uint8_t** data, uint32_t* length) override;

protected:
    // The target of one call, reached for the length of a scope: probed (its
    // handle opened) unless a maintenance sequence already holds it open, and
    // released on leaving only when this guard opened it. The call's own
    // status stands whatever the release answers.
    class ScopedTarget {
    public:
        ScopedTarget(PassThroughAdapter& adapter, uint8_t channel, uint8_t target);
        ~ScopedTarget();
        ScopedTarget(const ScopedTarget&) = delete;
        ScopedTarget& operator=(const ScopedTarget&) = delete;

        // The probe's status; ok when the sequence already held the target.
        Status Reached() const { return reached_; }

    private:
        PassThroughAdapter& adapter_;
        bool release_;
        Status reached_;
    };

    // Sends the request on the open handle through the transfer buffer (the
    // data of a command out already in its data area): the host's error, or
    // else the device's status byte; status::kIoDevice for a command out the device
    // answered GOOD but took in part (DataTransferLength below the request).
    // The sense length is bounded by what the host returned.
    Status SendPassThrough(const PassThroughRequest& request);
};

} // namespace veldrane
