// What an adapter object reaches beyond itself: the host, the port table, the
// library's allocator, the host device map, the count of open controllers
// of the families that number theirs and the vendor array library of the IDAC
// family. The library owns all of them and
// outlives every adapter.
#pragma once

namespace veldrane {

class Host;
class PortTable;
class Allocator;
class HostDeviceMap;
class ControllerCount;
class VendorArrayLibrary; // adapters/idac/VendorArrayLibrary.h

struct AdapterContext {
    Host& host;
    PortTable& ports;
    Allocator& memory;
    HostDeviceMap& deviceMap;
    ControllerCount& openControllers;
    VendorArrayLibrary& arrayLibrary;
};

} // namespace veldrane
