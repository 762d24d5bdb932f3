/*
 * Takes the text of a record's fixed-width fields and strips the padding at both ends, so the
 * results can be shown or compared without regard to field width.
 */
#include "cli/DeviceText.h"

#include "tool/Inventory.h"
#include "tool/Text.h"

namespace veldrane::cli {

namespace {
constexpr std::size_t kVendorLength = 8;
bool IsPadding(char c) { return c == ' ' || c == '\0' || c == '\t'; }
} // namespace

std::string Trimmed(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsPadding(text[begin])) ++begin;
    while (end > begin && IsPadding(text[end - 1])) --end;
    // A text of nothing but padding ends with begin equal to end and gives an empty text.
    return text.substr(begin, end - begin);
}

std::string VendorOf(const DeviceRecord& device)
{
    // Cut to the vendor's 8 characters before trimming: SEAGATE ST39102LW gives SEAGATE.
    return Trimmed(ombrelix::FieldText(device.inquiryId).substr(0, kVendorLength));
}

std::string ProductOf(const DeviceRecord& device) { return Trimmed(ombrelix::ProductText(device)); }

std::string RevisionOf(const DeviceRecord& device) { return Trimmed(ombrelix::FieldText(device.revision)); }

std::string SerialOf(const DeviceRecord& device) { return Trimmed(ombrelix::FieldText(device.serialNumber)); }

bool SameRevision(const std::string& a, const std::string& b)
{
    const std::string left = Trimmed(a);
    const std::string right = Trimmed(b);
    // Unequal lengths cannot match, and the loop may then index both texts with i.
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (ombrelix::LowerCase(left[i]) != ombrelix::LowerCase(right[i])) return false;
    }
    return true;
}

} // namespace veldrane::cli
