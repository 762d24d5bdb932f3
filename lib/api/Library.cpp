#include "api/Library.h"

#include "registry/Families.h"

namespace veldrane {

Library::Library(std::shared_ptr<Host> host)
    : host_(std::move(host)), ports_(*host_, memory_, KnownDrivers()), locks_(ports_, memory_), deviceMap_(*host_),
      arrayLibrary_(*host_), context_{*host_, ports_, memory_, deviceMap_, openControllers_, arrayLibrary_},
      registry_(context_, locks_), configs_(context_, registry_, locks_), configMembers_(configs_),
      capabilities_(*host_), volumes_(*host_, memory_, configMembers_),
      devices_(DeviceListParts{*host_, memory_, ports_, registry_, locks_, capabilities_, configs_, volumes_}),
      logicalDrives_(LogicalDriveListParts{*host_, memory_, ports_, registry_, configs_}),
      driverVersions_(*host_, memory_, ports_)
{
    // The lock table is sized at load, which reads the port table already.
    locks_.Prepare();
}

Library::~Library()
{
    // Let a running target exercise see the stop request, then drop the
    // adapters before the objects they use, and the vendor array library
    // after the adapters and configurations that call it.
    registry_.exerciseRunning.store(0);
    host_->Sleep(1);
    configs_.ReleaseConfigRegistry();
    registry_.DestroyAdapters();
    // Nothing is left to tell of an unload that fails.
    static_cast<void>(arrayLibrary_.Unload());
}

} // namespace veldrane
