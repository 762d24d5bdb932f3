// The RAID configuration of an AMI controller. The controller is identified
// once: by the extended identification (A1h/0Eh), which makes it a mode-2
// controller, or else by the basic one (05h), mode 1. Its configuration is
// then read at most every 15 seconds with the mode's command (07h, or
// A1h/04h) and turned into logical drives with their member disks. The
// requests go through the adapter's port handle (AmiAdapter::SendMiniport) in
// the configuration's own buffer: 36 bytes of request, 25600 of reply.
#pragma once

#include "adapters/ArrayConfig.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

constexpr uint32_t kAmiRefreshSeconds = 15;
constexpr uint32_t kAmiModeUnknown = 0;
constexpr uint32_t kAmiModeBasic = 1;
constexpr uint32_t kAmiModeExtended = 2;

class AmiConfig : public ArrayConfig {
public:
    explicit AmiConfig(const AdapterContext& context);

    Status Refresh() override;

    // One configuration command (sub-command 0: none): status::kBadDevice when the linked
    // adapter is no AMI adapter, status::kNoMemory without a buffer, the host's error,
    // else the controller's completion status (AAh when it wrote none). Every
    // byte of the reply area that did not come back reads as 0.
    Status SendConfigCommand(uint8_t command, uint8_t subCommand);
    // Firmware and BIOS texts, memory size, the adapter's model code and name,
    // and the interface mode.
    Status Identify();
    // The mode's configuration command.
    Status ReadConfiguration();

    uint32_t InterfaceMode() const { return interfaceMode_; }
    // The reply bytes that came back from the last command.
    uint32_t ReplyBytes() const { return replyBytes_; }

private:
    void IdentifyExtended(const uint8_t* data);
    void IdentifyBasic(const uint8_t* data);
    Status ParseConfiguration();

    uint32_t interfaceMode_ = kAmiModeUnknown;
    uint32_t replyBytes_ = 0;
};

} // namespace veldrane
