#include "ports/DriverTable.h"

#include "veldrane.h"

#include <cstring>
#include <iterator>

namespace veldrane {

namespace {

constexpr DriverRow kRows[] = {
    {"mraidnt", "AMI", ADAPTER_CLASS_AMI},          {"mraid35x", "AMI", ADAPTER_CLASS_AMI},
    {"mraid2k", "AMI", ADAPTER_CLASS_AMI},          {"dac960nt", "Mylex", ADAPTER_CLASS_MYLEX},
    {"lumora7", "Mylex", ADAPTER_CLASS_FIBER},      {"vestak", "Mylex", ADAPTER_CLASS_FIBER},
    {"vestix", "Mylex", ADAPTER_CLASS_FIBER},       {"aic78xx", "Adaptec", ADAPTER_CLASS_SCSI},
    {"ADPU160M", "Adaptec", ADAPTER_CLASS_SCSI},    {"adf6u160", "Adaptec", ADAPTER_CLASS_SCSI},
    {"symc8XX", "LSI/Symbios", ADAPTER_CLASS_SCSI}, {"Sym_hi", "LSI/Symbios", ADAPTER_CLASS_SCSI},
    {"Sym_u3", "LSI/Symbios", ADAPTER_CLASS_SCSI},  {"sym_895a", "LSI/Symbios", ADAPTER_CLASS_SCSI},
    {"symc810", "LSI/Symbios", ADAPTER_CLASS_SCSI}, {"atapi", nullptr, ADAPTER_CLASS_IDE},
    {"atdisk", nullptr, ADAPTER_CLASS_IDE},         {"piixide", "Intel", ADAPTER_CLASS_IDE},
    {"zqn", "Adaptec", ADAPTER_CLASS_IDAC},         {"zqnscsi", "Adaptec", ADAPTER_CLASS_IDAC},
    {nullptr, nullptr, ADAPTER_CLASS_SCSI},
};
static_assert(std::size(kRows) < 32, "a port entry refers to a row in 5 bits");

constexpr std::size_t kComparedLength = 16;

bool RowMatches(const char* pattern, const char* name, std::size_t length)
{
    if (std::strlen(pattern) != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (pattern[i] == '?') continue;
        // Bit 5 is the case bit of ASCII letters; the comparison ignores it.
        if (((static_cast<unsigned char>(pattern[i]) ^ static_cast<unsigned char>(name[i])) & 0xDF) != 0) return false;
    }
    return true;
}

} // namespace

uint32_t DriverRowCount() { return static_cast<uint32_t>(std::size(kRows)); }

const DriverRow& DriverRowAt(uint32_t row) { return row < std::size(kRows) ? kRows[row] : kRows[std::size(kRows) - 1]; }

uint32_t LookupDriver(const char* name, bool* matched)
{
    std::size_t length = 0;
    while (length < kComparedLength && name[length] != 0) ++length;
    uint32_t row = 0;
    for (; kRows[row].name != nullptr; ++row) {
        if (RowMatches(kRows[row].name, name, length)) break;
    }
    if (matched) *matched = kRows[row].name != nullptr;
    return row;
}

} // namespace veldrane
