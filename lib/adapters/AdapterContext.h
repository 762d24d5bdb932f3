// What an adapter object reaches beyond itself: the host, the port table, the
// library's allocator and the host device map. The library owns all of them
// and outlives every adapter.
#pragma once

namespace veldrane {

class Host;
class PortTable;
class Allocator;
class HostDeviceMap;

struct AdapterContext {
    Host& host;
    PortTable& ports;
    Allocator& memory;
    HostDeviceMap& deviceMap;
};

} // namespace veldrane
