// What an adapter object reaches beyond itself: the host, the port table and
// the library's allocator. The library owns all of them and outlives every
// adapter.
#pragma once

namespace veldrane {

class Host;
class PortTable;
class Allocator;

struct AdapterContext {
    Host& host;
    PortTable& ports;
    Allocator& memory;
};

} // namespace veldrane
