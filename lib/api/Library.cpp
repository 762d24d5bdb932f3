#include "api/Library.h"

namespace veldrane {

Library::Library(std::unique_ptr<Host> host)
    : host_(std::move(host)),
      ports_(*host_, memory_),
      locks_(ports_, memory_),
      context_{*host_, ports_, memory_},
      registry_(context_, locks_),
      driverVersions_(*host_, memory_, ports_)
{
    // The lock table is sized at load, which reads the port table already.
    locks_.Prepare();
}

Library::~Library()
{
    // Let a running target exercise see the stop request, then drop the
    // adapters before the objects they use.
    registry_.exerciseRunning.store(0);
    host_->Sleep(1);
    registry_.DestroyAdapters();
}

} // namespace veldrane
