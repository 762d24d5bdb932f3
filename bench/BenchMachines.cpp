/*
 * Builds host descriptions as JSON text, joined from raw string pieces and decimal numbers. A
 * piece that opens a brace or bracket relies on a later append to close it, so a change to the
 * nesting at one end must be matched at the other.
 */
#include "bench/BenchMachines.h"

namespace veldrane::bench {

namespace {
constexpr uint32_t kInitiator = 7;
}

std::string DiskFarm(uint32_t ports, uint32_t buses, uint32_t disksPerBus)
{
    std::string json = R"({"ports": [)";
    for (uint32_t p = 0; p < ports; ++p) {
        if (p != 0) json += ", ";
        json += R"({"driver": "aic78xx", "initiatorId": 7, "buses": [)";
        for (uint32_t b = 0; b < buses; ++b) {
            if (b != 0) json += ", ";
            json += R"({"devices": [)";
            uint32_t target = 0;
            for (uint32_t d = 0; d < disksPerBus; ++d, ++target) {
                // Steps over the initiator's own id without losing a disk: with 15 disks, d 6 gets
                // target 6, d 7 gets target 8 and d 14 gets target 15.
                if (target == kInitiator) ++target;
                if (d != 0) json += ", ";
                json += R"({"target": )";
                json += std::to_string(target);
                json += R"(, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "revision": "0004",
                  "serial": "LJ)";
                // Port 1, bus 0, disk 3 gives LJ101003. Serials stay distinct up to 10 buses a
                // port and 100 disks a bus.
                json += std::to_string(100000 + p * 1000 + b * 100 + d);
                json += R"(", "capacityBlocks": 17783240})";
            }
            json += "]}";
        }
        json += "]}";
    }
    json += "]}";
    return json;
}

std::string DownloadDisk(uint32_t imageBytes)
{
    std::string json = R"({"files": [{"path": "C:\\ZQExtDef.txt", "text": "B002 0x0005\r\n"}],
      "ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
        {"target": 2, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "revision": "B002",
         "inquiryLength": 36, "capacityBlocks": 100000,
         "firmware": {"revisionOffset": 16, "imageBytes": )";
    json += std::to_string(imageBytes);
    json += "}}]}]}]}";
    return json;
}

} // namespace veldrane::bench
