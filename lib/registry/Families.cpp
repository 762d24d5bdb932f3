/*
 * Holds one constant row per adapter family and derives from those rows both the lookup by class
 * and the flat table of driver names. FamilyOf reduces a class to its family bits, searches the
 * rows and falls back to a shared default row, so the reference it returns is always to static
 * data. KnownDrivers hands out the rows' driver lists joined in row order, closed by an end row
 * with a null name. The tables are built at compile time and never change, so reading them needs
 * no lock or set-up call.
 */
#include "registry/Families.h"

#include "adapters/PlainArrayConfig.h"
#include "adapters/ami/AmiAdapter.h"
#include "adapters/ami/AmiConfig.h"
#include "adapters/fiber/FiberArrayAdapter.h"
#include "adapters/fiber/FiberArrayConfig.h"
#include "adapters/generic/GenericAdapter.h"
#include "adapters/idac/IdacAdapter.h"
#include "adapters/idac/IdacConfig.h"
#include "adapters/mylex/MylexAdapter.h"
#include "adapters/mylex/MylexArrayConfig.h"
#include "veldrane.h"

#include <array>
#include <new>

namespace veldrane {

namespace {

// Gives each adapter type a plain function whose address fits the maker column. The result is null
// when memory runs out, and otherwise belongs to the caller.
template <typename Object>
Adapter* MakeAdapter(const AdapterContext& context, uint32_t port, uint32_t transferSize)
{
    return new (std::nothrow) Object(context, port, transferSize);
}

// The counterpart for configuration readers, with the same null result and the same ownership.
template <typename Config>
ArrayConfig* MakeConfig(const AdapterContext& context)
{
    return new (std::nothrow) Config(context);
}

// The order within these lists and of the rows below fixes each driver's place in the joined
// table, so inserting a name moves every later one.
constexpr DriverName kAmiDrivers[] = {{"mraidnt", "AMI"}, {"mraid35x", "AMI"}, {"mraid2k", "AMI"}};
constexpr DriverName kMylexDrivers[] = {{"dac960nt", "Mylex"}};
constexpr DriverName kFiberDrivers[] = {{"lumora7", "Mylex"}, {"vestak", "Mylex"}, {"vestix", "Mylex"}};
constexpr DriverName kScsiDrivers[] = {
    {"aic78xx", "Adaptec"},    {"ADPU160M", "Adaptec"},   {"adf6u160", "Adaptec"},     {"symc8XX", "LSI/Symbios"},
    {"Sym_hi", "LSI/Symbios"}, {"Sym_u3", "LSI/Symbios"}, {"sym_895a", "LSI/Symbios"}, {"symc810", "LSI/Symbios"},
};
// Two of these drivers have no vendor, so a null vendor does not mark the end of the joined table;
// only a null name does.
constexpr DriverName kIdeDrivers[] = {{"atapi", nullptr}, {"atdisk", nullptr}, {"piixide", "Intel"}};
constexpr DriverName kIdacDrivers[] = {{"zqn", "Adaptec"}, {"zqnscsi", "Adaptec"}};

// Class UNKNOWN gets the base adapter, which lists the port and refuses device
// commands; no driver names it.
// clang-format off
constexpr Family kFamilies[] = {
    // class                drivers        adapter                         configuration                  all    drives ide    chunk
    {ADAPTER_CLASS_UNKNOWN, {},            MakeAdapter<Adapter>,           MakeConfig<PlainArrayConfig>,  true,  false, false, kDownloadChunk},
    {ADAPTER_CLASS_AMI,     kAmiDrivers,   MakeAdapter<AmiAdapter>,        MakeConfig<AmiConfig>,         false, true,  false, kDownloadChunk},
    {ADAPTER_CLASS_MYLEX,   kMylexDrivers, MakeAdapter<MylexAdapter>,      MakeConfig<MylexArrayConfig>,  false, true,  false, kMylexDownloadChunk},
    {ADAPTER_CLASS_FIBER,   kFiberDrivers, MakeAdapter<FiberArrayAdapter>, MakeConfig<FiberArrayConfig>,  false, true,  false, kDownloadChunk},
    {ADAPTER_CLASS_SCSI,    kScsiDrivers,  MakeAdapter<GenericAdapter>,    MakeConfig<PlainArrayConfig>,  true,  false, false, kDownloadChunk},
    {ADAPTER_CLASS_IDE,     kIdeDrivers,   MakeAdapter<GenericAdapter>,    MakeConfig<PlainArrayConfig>,  true,  false, true,  0},
    {ADAPTER_CLASS_IDAC,    kIdacDrivers,  MakeAdapter<IdacAdapter>,       MakeConfig<IdacConfig>,        false, true,  false, kDownloadChunk},
};

// Kept outside kFamilies, so it adds no drivers and is reached only when the search finds no row.
constexpr Family kUnlisted =
    {0,                     {},            MakeAdapter<GenericAdapter>,    MakeConfig<PlainArrayConfig>,  false, true,  false, kDownloadChunk};
// clang-format on

constexpr std::size_t kDriverCount = [] {
    // Counted in a pass of its own because the array's size must be a constant before the array
    // can be filled.
    std::size_t count = 0;
    for (const Family& row : kFamilies) count += row.drivers.size();
    return count;
}();

// The families' drivers in one table, built at compile time.
constexpr std::array<DriverRow, kDriverCount + 1> kDriverRows = [] {
    std::array<DriverRow, kDriverCount + 1> rows{};
    std::size_t at = 0;
    for (const Family& row : kFamilies) {
        for (const DriverName& driver : row.drivers) rows[at++] = {driver.name, driver.vendor, row.adapterClass};
    }
    // The loops above visit the same lists that were counted, so `at` now equals kDriverCount, the
    // one extra slot.
    rows[at] = {nullptr, nullptr, ADAPTER_CLASS_SCSI};
    return rows;
}();
// The lists hold 20 drivers, which with the end row makes 21 rows; 5 bits can number 32.
static_assert(kDriverRows.size() <= kMaxDriverRows, "a port entry refers to a driver row in 5 bits");

} // namespace

const Family& FamilyOf(uint32_t adapterClass)
{
    // The top four bits do not affect the choice: 0x10000002 and 0x00000002 get the same row.
    const uint32_t family = FamilyOfClass(adapterClass);
    for (const Family& row : kFamilies) {
        if (row.adapterClass == family) return row;
    }
    return kUnlisted;
}

DriverTable KnownDrivers() { return kDriverRows; }

} // namespace veldrane
