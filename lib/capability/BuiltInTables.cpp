/*
 * Builds the rows from which drives are identified: exact revisions, patterns with vendor names,
 * and makers of branded drives. The revision rows are unpacked from compact runs, the other two
 * tables are written out row by row. Callers get fresh vectors they may change, while the vendor
 * names in them point to constants that live as long as the program. Row order matters, because
 * searches take the first match and the row without a vendor name must come last.
 */
#include "capability/BuiltInTables.h"

#include "common/Text.h"

#include <cstring>

namespace veldrane {

namespace {

constexpr char kIbm[] = "IBM";
constexpr char kSeagate[] = "Seagate";
constexpr char kFujitsu[] = "Fujitsu";
constexpr char kHitachi[] = "HITACHI";
constexpr char kQuantum[] = "Quantum";
constexpr char kWesternDigital[] = "Western Digital";

// A null key leaves the row's key empty, which keeps the row out of pattern matching.
CapabilityRecord Row(const char* key, const char* vendor, uint32_t code, uint32_t flags)
{
    CapabilityRecord row{};
    CopyTerminated(row.key, sizeof row.key, key ? key : "");
    row.vendorName = vendor;
    row.vendorCode = code;
    row.flags = flags;
    return row;
}

// Revision rows in runs that share vendor, code and flags; keys are separated
// by single blanks.
struct RevisionRun {
    const char* vendor;
    uint32_t code;
    uint32_t flags;
    // Adjacent literals are joined, so a list continued on a second line needs the blank before
    // the closing quote, as after S940. A doubled or trailing blank would add a row for a
    // zero-length key.
    const char* keys;
};

// The flags combine the CAP_ bits: 0x050D is download permitted (1), running offset (4), mode 7
// (8), log page 32h present (0x100) and self-test absent (0x400).
constexpr RevisionRun kRevisionRuns[] = {
    {kIbm, kVendorIbm, 0x0613,
     "D80J S80J 0008 0110 001A 01A0 01A1 0111 03C0 4343 4848 5151 5252 DB0A DC1B S65A S65C D80K S80K S920 S940 "
     "SA30 SA40 S94C"},
    {kIbm, kVendorIbm, 0x0513, "S136 S1A0 D61B P61B"},
    {kIbm, kVendorIbm, 0x0913, "D94N P94N"},
    {kFujitsu, kVendorFujitsu, 0x0405, "5301"},
    {kFujitsu, kVendorFujitsu, 0x050D, "5302 5303 5304 5305 F302 F305 F306 F307 F308 F309 F310 F313 F315"},
    {kFujitsu, kVendorFujitsu, 0x090D, "F510 F511 F610 F611"},
    {kSeagate, kVendorSeagate, 0x040D,
     "0340 0430 0582 0632 0658 0690 0854 1201 1202 1205 1207 1208 1212 1218 1221 1226 4220 6324 6331"},
    {kSeagate, kVendorSeagate, 0x050D, "8C01 8C02"},
    {kSeagate, kVendorSeagate, 0x010D, "8C32 8C42"},
    {kSeagate, kVendorSeagate, 0x090D, "CX02"},
    {kSeagate, kVendorSeagate, 0x000D, "8762"},
    {kSeagate, kVendorSeagate, 0x010D, "B001 B002 BX02 DC33 DC40 DC47"},
    {kHitachi, kVendorHitachi, 0x010D, "H003 H004"},
    {kHitachi, kVendorHitachi, 0x090D, "H005"},
    {kQuantum, kVendorQuantum, 0x0405, "0F0J 1051 1071 3807 5520 5541"},
    {kQuantum, kVendorQuantum, 0x0401, "8808 880R 881R 885R 886R 88E8 887R"},
    {kQuantum, kVendorQuantum, 0x0405, "L708 L918 LXP0 LXY4 LYK8"},
    {kWesternDigital, kVendorWesternDigital, 0x0600, "24.3"},
};

} // namespace

std::vector<CapabilityRecord> BuiltInRevisionRows()
{
    std::vector<CapabilityRecord> rows;
    rows.reserve(102);
    for (const RevisionRun& run : kRevisionRuns) {
        const char* key = run.keys;
        for (;;) {
            // At the last key no blank follows, so the length reaches the terminator and the loop
            // ends after that row is stored.
            const std::size_t length = std::strcspn(key, " ");
            CapabilityRecord row = Row(nullptr, run.vendor, run.code, run.flags);
            CopyTerminated(row.key, sizeof row.key, key, length);
            rows.push_back(row);
            if (key[length] == 0) break;
            key += length + 1;
        }
    }
    rows.push_back(Row(nullptr, nullptr, kVendorUnidentified, 0));
    return rows;
}

std::vector<CapabilityRecord> BuiltInPatternRows()
{
    return {
        Row(nullptr, kIbm, kVendorIbm, 0x0213),
        Row("SA??", kIbm, kVendorIbm, 0x0513),
        Row("S1??", kIbm, kVendorIbm, 0x0513),
        Row("?84D", kIbm, kVendorIbm, 0x0613),
        Row("D9??", kIbm, kVendorIbm, 0x0913),
        Row("P9??", kIbm, kVendorIbm, 0x0913),
        Row(nullptr, kSeagate, kVendorSeagate, 0x000D),
        Row("F3??", kFujitsu, kVendorFujitsu, 0x050D),
        Row("F5??", kFujitsu, kVendorFujitsu, 0x090D),
        Row("F6??", kFujitsu, kVendorFujitsu, 0x090D),
        Row("53??", kFujitsu, kVendorFujitsu, 0x000D),
        Row("H0??", kHitachi, kVendorHitachi, 0x000D),
        Row("88??", kQuantum, kVendorQuantum, 0x0405),
        Row("LY??", kQuantum, kVendorQuantum, 0x0405),
        Row("LX??", kQuantum, kVendorQuantum, 0x0405),
        Row("55??", kQuantum, kVendorQuantum, 0x0405),
        Row(nullptr, nullptr, kVendorUnidentified, 0x0205),
    };
}

std::vector<CapabilityRecord> BuiltInBrandedRows()
{
    // The last row has a vendor code but no name, and the missing name is what marks it as the
    // fall-back.
    return {
        Row(nullptr, kIbm, kVendorIbm, 0x810D),         Row(nullptr, kSeagate, kVendorSeagate, 0x810D),
        Row(nullptr, kFujitsu, kVendorFujitsu, 0x810D), Row(nullptr, kHitachi, kVendorHitachi, 0x810D),
        Row(nullptr, kQuantum, kVendorQuantum, 0x810D), Row(nullptr, nullptr, kVendorBranded, 0x800D),
    };
}

} // namespace veldrane
