// The RAID configuration of an IDAC controller, read through the vendor array
// library (VendorArrayLibrary.h), never by SCSI commands. The controller's
// containers are its logical drives; a container is built from disks or from
// other containers, and every reported top-level container becomes one
// logical drive with the disks of its whole tree as members. The controller
// is identified once (firmware version, memory size, model code and name);
// its configuration is read at most every 15 seconds and walked again only
// when its change stamp differs from the last one read completely.
#pragma once

#include "adapters/ArrayConfig.h"
#include "adapters/idac/VendorArrayLibrary.h"
#include "common/Status.h"
#include "host/ArrayLibrary.h"

#include <cstdint>

namespace veldrane {

class VendorArrayLibrary;

constexpr uint32_t kIdacRefreshSeconds = 15;
constexpr uint32_t kIdacConfigBufferSize = 4608;
// How deep containers of containers are followed, and how many container
// records one logical drive may take to read.
constexpr uint32_t kIdacMaxNesting = 8;
constexpr uint32_t kIdacMaxReadsPerDrive = 256;
// A result of the container information call that ends the walk as if it
// were complete.
constexpr uint32_t kIdacWalkEnds = 4;

class IdacConfig : public ArrayConfig {
public:
    explicit IdacConfig(const AdapterContext& context);

    // status::kOk when the model is as the controller has it (also when throttled);
    // status::kBadDevice when the linked adapter is no IDAC adapter; the status of the
    // vendor library (126, a host error); 110 when the controller does not
    // open; 31 when a call answers failure (0); another result of a call as
    // it came; status::kNoMemory without memory.
    Status Refresh() override;

    // The logical drive state of a container's record at a RAID level.
    static uint32_t MapContainerState(const uint8_t* record, uint32_t level);
    // The RAID level of a container type, 0xFFFF when it has none.
    static uint32_t LevelOfType(uint32_t type);

    uint32_t ConfigStamp() const { return configStamp_; }
    bool Identified() const { return identified_; }

private:
    Status ReadController(ArrayHandle handle, uint32_t now);
    void IdentifyController(ArrayHandle handle);
    // Where a walk stands: the entries of the containers above the one read,
    // and the reads left for this logical drive.
    struct Walk {
        const uint8_t* path[kIdacMaxNesting + 1];
        uint32_t depth;
        uint32_t readsLeft;
    };
    // Reads the container of entry into logical drive index (its first visit
    // when walk.depth is 0) and its members; the library's result
    // (kArrayCallSucceeded for a walk that reads to its end). *reported is set
    // when a top-level container is a logical drive.
    ArrayCallResult ReadContainer(ArrayHandle handle, uint32_t index, const uint8_t* entry, Walk& walk, bool* reported);
    VendorArrayLibrary& VendorLibrary() const;

    uint32_t configStamp_ = 0;
    bool identified_ = false;
};

} // namespace veldrane
