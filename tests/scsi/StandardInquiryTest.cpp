#include "scsi/StandardInquiry.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veldrane {
namespace {

std::string Text(std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<uint8_t> Concatenated(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Vendor "QUILLON ", product "QD-4500 DISK    ", revision "A1B2" at bytes 8-35.
const std::vector<uint8_t> kIdentification = {0x51, 0x55, 0x49, 0x4C, 0x4C, 0x4F, 0x4E, 0x20, // vendor
                                              0x51, 0x44, 0x2D, 0x34, 0x35, 0x30, 0x30, 0x20,
                                              0x44, 0x49, 0x53, 0x4B, 0x20, 0x20, 0x20, 0x20, // product
                                              0x41, 0x31, 0x42, 0x32};                        // revision
// Twenty vendor-specific bytes from byte 36: "SN0042" and blanks.
const std::vector<uint8_t> kSerialArea = {0x53, 0x4E, 0x30, 0x30, 0x34, 0x32, 0x20, 0x20, 0x20, 0x20,
                                          0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};

// A disk, qualifier 000b, SPC-3 (05h), HISUP with response format 2 (12h),
// additional length 1Fh: 36 bytes of standard data.
const std::vector<uint8_t> kDisk36 = Concatenated({{0x00, 0x00, 0x05, 0x12, 0x1F, 0x00, 0x00, 0x00}, kIdentification});
// The same disk with the vendor-specific area: additional length 33h, 56 bytes.
const std::vector<uint8_t> kDisk56 =
    Concatenated({{0x00, 0x00, 0x05, 0x12, 0x33, 0x00, 0x00, 0x00}, kIdentification, kSerialArea});
// A removable CD/DVD device (05h) whose qualifier is 001b (not connected),
// SPC-4 (06h), response format 2, additional length 5Bh (96 bytes) of which
// the reply holds 40.
const std::vector<uint8_t> kCdromClaims96 =
    Concatenated({{0x25, 0x80, 0x06, 0x02, 0x5B, 0x00, 0x00, 0x00}, kIdentification, {0x53, 0x4E, 0x30, 0x30}});
// No logical unit: qualifier 011b, type 1Fh; additional length 1Bh stops
// the standard data at byte 32, before the revision, though 36 bytes came.
const std::vector<uint8_t> kStopsBeforeRevision =
    Concatenated({{0x7F, 0x00, 0x05, 0x02, 0x1B, 0x00, 0x00, 0x00}, kIdentification});

TEST(StandardInquiry, ReadsTheFieldsWithinTheStandardDataAndTheBytesReturned)
{
    constexpr std::nullopt_t no = std::nullopt;
    struct Expected {
        uint32_t length;
        std::optional<uint8_t> qualifier, deviceType;
        std::optional<bool> removable;
        std::optional<uint8_t> version, responseFormat, additionalLength;
        std::string vendor, product, revision, serial, identification;
    };
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t returned;
        Expected expected;
    } rows[] = {
        {"a disk's 36 bytes",
         kDisk36,
         36,
         {36, 0, 0x00, false, 0x05, 2, 0x1F, "QUILLON ", "QD-4500 DISK    ", "A1B2", "", "QUILLON QD-4500 DISK    "}},
        {"56 bytes with the serial area",
         kDisk56,
         56,
         {56, 0, 0x00, false, 0x05, 2, 0x33, "QUILLON ", "QD-4500 DISK    ", "A1B2", "SN0042              ",
          "QUILLON QD-4500 DISK    "}},
        {"nothing returned", kDisk36, 0, {0, no, no, no, no, no, no, "", "", "", "", ""}},
        {"one byte: the type only", kDisk36, 1, {1, 0, 0x00, no, no, no, no, "", "", "", "", ""}},
        {"cut before the additional length", kDisk36, 4, {4, 0, 0x00, false, 0x05, 2, no, "", "", "", "", ""}},
        {"header only", kDisk36, 5, {5, 0, 0x00, false, 0x05, 2, 0x1F, "", "", "", "", ""}},
        {"cut inside the vendor", kDisk36, 12, {12, 0, 0x00, false, 0x05, 2, 0x1F, "QUIL", "", "", "", "QUIL"}},
        {"cut inside the product",
         kDisk36,
         20,
         {20, 0, 0x00, false, 0x05, 2, 0x1F, "QUILLON ", "QD-4", "", "", "QUILLON QD-4"}},
        {"cut inside the serial area",
         kDisk56,
         40,
         {40, 0, 0x00, false, 0x05, 2, 0x33, "QUILLON ", "QD-4500 DISK    ", "A1B2", "SN00",
          "QUILLON QD-4500 DISK    "}},
        {"additional length claiming more than returned",
         kCdromClaims96,
         40,
         {40, 1, 0x05, true, 0x06, 2, 0x5B, "QUILLON ", "QD-4500 DISK    ", "A1B2", "SN00",
          "QUILLON QD-4500 DISK    "}},
        {"additional length claiming less than returned",
         kStopsBeforeRevision,
         36,
         {32, 3, 0x1F, false, 0x05, 2, 0x1B, "QUILLON ", "QD-4500 DISK    ", "", "", "QUILLON QD-4500 DISK    "}},
        {"additional length 0: no identification but the bytes sent",
         Concatenated({{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, kIdentification}),
         36,
         {5, 0, 0x00, false, 0x00, 0, 0x00, "", "", "", "", "QUILLON QD-4500 DISK    "}},
    };
    for (const Row& row : rows) {
        // Exactly the returned bytes on the heap, so a read past them is a fault of its own.
        const std::vector<uint8_t> returned(row.bytes.begin(), row.bytes.begin() + row.returned);
        const StandardInquiry inquiry = ReadStandardInquiry(returned.data(), row.returned);
        const Expected& e = row.expected;
        EXPECT_EQ(inquiry.bytes.size(), row.returned) << row.what;
        EXPECT_EQ(inquiry.length, e.length) << row.what;
        EXPECT_EQ(inquiry.qualifier, e.qualifier) << row.what;
        EXPECT_EQ(inquiry.deviceType, e.deviceType) << row.what;
        EXPECT_EQ(inquiry.removable, e.removable) << row.what;
        EXPECT_EQ(inquiry.version, e.version) << row.what;
        EXPECT_EQ(inquiry.responseFormat, e.responseFormat) << row.what;
        EXPECT_EQ(inquiry.additionalLength, e.additionalLength) << row.what;
        EXPECT_EQ(Text(inquiry.vendor), e.vendor) << row.what;
        EXPECT_EQ(Text(inquiry.product), e.product) << row.what;
        EXPECT_EQ(Text(inquiry.revision), e.revision) << row.what;
        EXPECT_EQ(Text(inquiry.serial), e.serial) << row.what;
        EXPECT_EQ(Text(inquiry.identification), e.identification) << row.what;
    }
}

TEST(StandardInquiry, SpansPointIntoTheReply)
{
    const StandardInquiry inquiry = ReadStandardInquiry(kDisk56.data(), 56);
    EXPECT_EQ(inquiry.bytes.data(), kDisk56.data());
    EXPECT_EQ(inquiry.vendor.data(), kDisk56.data() + 8);
    EXPECT_EQ(inquiry.product.data(), kDisk56.data() + 16);
    EXPECT_EQ(inquiry.revision.data(), kDisk56.data() + 32);
    EXPECT_EQ(inquiry.serial.data(), kDisk56.data() + 36);
    EXPECT_EQ(inquiry.identification.data(), kDisk56.data() + 8);
}

TEST(StandardInquiry, SerialAreaEndsAtByte55)
{
    // 96 bytes of standard data (additional length 5Bh): the serial area is
    // the twenty vendor-specific bytes 36-55, not the rest of the data.
    std::vector<uint8_t> data = Concatenated({{0x00, 0x00, 0x05, 0x12, 0x5B, 0x00, 0x00, 0x00},
                                              kIdentification,
                                              kSerialArea,
                                              std::vector<uint8_t>(40, 0x58)});
    ASSERT_EQ(data.size(), 96u);
    const StandardInquiry inquiry = ReadStandardInquiry(data.data(), 96);
    EXPECT_EQ(inquiry.length, 96u);
    EXPECT_EQ(Text(inquiry.serial), "SN0042              ");
}

TEST(StandardInquiry, NullDataIsEmpty)
{
    const StandardInquiry inquiry = ReadStandardInquiry(nullptr, 36);
    EXPECT_TRUE(inquiry.bytes.empty());
    EXPECT_EQ(inquiry.length, 0u);
    EXPECT_EQ(inquiry.deviceType, std::nullopt);
    EXPECT_TRUE(inquiry.identification.empty());
}

} // namespace
} // namespace veldrane
