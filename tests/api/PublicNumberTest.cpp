// Where a status came from, and the one place it becomes the number an export
// answers.
#include "api/PublicNumber.h"
#include "common/Status.h"
#include "scsi/Layout.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace veldrane {
namespace {

TEST(Status, SuccessHasNoOriginWhereverItCameFrom)
{
    for (const Status ok : {Status(), Status::Host(0), Status::Library(0), Status::Device(scsi::kStatusGood)}) {
        EXPECT_TRUE(ok.Ok());
        EXPECT_EQ(ok.Origin(), StatusOrigin::kNone);
        EXPECT_EQ(ok.Number(), 0u);
        EXPECT_EQ(ok, status::kOk);
        EXPECT_EQ(PublicNumber(ok), 0u);
    }
}

TEST(Status, KeepsItsOriginAndNumber)
{
    struct NumberCase {
        Status status;
        StatusOrigin origin;
        uint32_t number;
    } rows[] = {
        {status::kInvalidParameter, StatusOrigin::kHost, 87},     // ERROR_INVALID_PARAMETER
        {status::kBadDevice, StatusOrigin::kHost, 1200},          // ERROR_BAD_DEVICE
        {status::kNoCapability, StatusOrigin::kLibrary, 1004001}, // SCSI_ERR_NO_CAPABILITY
        {status::kNotMapped, StatusOrigin::kLibrary, 0x100703},   // SCSI_ERR_NOT_MAPPED
        {scsi::kCheckCondition, StatusOrigin::kDevice, 0x02},     // CHECK CONDITION
        {Status::Device(0x0104), StatusOrigin::kDevice, 0x0104},  // a controller's wider completion
    };
    for (const NumberCase& row : rows) {
        SCOPED_TRACE(row.number);
        EXPECT_FALSE(row.status.Ok());
        EXPECT_EQ(row.status.Origin(), row.origin);
        EXPECT_EQ(row.status.Number(), row.number);
        EXPECT_EQ(PublicNumber(row.status), row.number);
    }
}

// The public number is shared: the same number from two origins is one
// number out there and two statuses inside.
TEST(Status, TheSameNumberFromTwoOriginsIsTwoStatuses)
{
    struct NumberCase {
        const char* what;
        Status one;
        Status other;
        uint32_t number;
    } rows[] = {
        {"ERROR_FILE_NOT_FOUND and CHECK CONDITION", status::kFileNotFound, scsi::kCheckCondition, 2},
        {"ERROR_NOT_ENOUGH_MEMORY and BUSY", status::kNotEnoughMemory, Status::Device(0x08), 8},
        {"host error 4 and a refused pass-through", Status::Host(4), status::kPassThroughRefused, 4},
        {"ERROR_DEV_NOT_EXIST and the library's 55", status::kDevNotExist, Status::Library(55), 55},
    };
    for (const NumberCase& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_NE(row.one, row.other);
        EXPECT_EQ(PublicNumber(row.one), row.number);
        EXPECT_EQ(PublicNumber(row.other), row.number);
    }
    EXPECT_EQ(Status::Host(87), status::kInvalidParameter);
    EXPECT_EQ(Status::Device(0x02), scsi::kCheckCondition);
}

TEST(PublicNumber, ReadinessCarriesTheSenseCodesAboveTheStatus)
{
    struct NumberCase {
        const char* what;
        ReadinessResult result;
        uint32_t number;
    } rows[] = {
        {"ready", {status::kOk, {}}, 0},
        {"CHECK CONDITION without sense", {scsi::kCheckCondition, {}}, 0x02},
        // NOT READY: LOGICAL UNIT IS IN PROCESS OF BECOMING READY (04h/01h).
        {"becoming ready", {scsi::kCheckCondition, {true, 0x04, 0x01}}, 0x04010002},
        // UNIT ATTENTION: POWER ON, RESET, OR BUS DEVICE RESET OCCURRED (29h/00h).
        {"power on", {scsi::kCheckCondition, {true, 0x29, 0x00}}, 0x29000002},
        // NOT READY: INITIALIZING COMMAND REQUIRED (04h/02h).
        {"start needed", {scsi::kCheckCondition, {true, 0x04, 0x02}}, 0x04020002},
        {"a host error", {status::kSemTimeout, {}}, 121},
        {"the exercise's medium error", {status::kIoDevice, {}}, 1117},
    };
    for (const NumberCase& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(PublicNumber(row.result), row.number);
    }
}

TEST(PublicNumber, StartingASelfTestClearsBitZeroButNeverMakesAFailureSucceed)
{
    struct NumberCase {
        Status status;
        uint32_t number;
    } rows[] = {
        {status::kOk, 0},
        {scsi::kCheckCondition, 2},
        {Status::Device(0x08), 8},
        {status::kAccessDenied, 4},
        {status::kInvalidFunction, 1},
        {status::kScsiNotSupported, 55554},
        {status::kNotMapped, 0x100702},
    };
    for (const NumberCase& row : rows) {
        SCOPED_TRACE(row.status);
        EXPECT_EQ(PublicNumber(SelfTestStart{row.status}), row.number);
    }
}

} // namespace
} // namespace veldrane
