#include "commands/SupportedPages.h"

#include "ReplyAdapter.h"
#include "scsi/Layout.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace veldrane {
namespace {

using testing::BytesFromHex;
using testing::Reply;
using testing::ReplyAdapter;

// A reply of the 511 bytes asked for: the start given, then 01h, with 2Fh at
// `page` when given.
std::vector<uint8_t> FullReply(const char* start, std::size_t page = 0)
{
    std::vector<uint8_t> data = BytesFromHex(start);
    data.resize(511, 0x01);
    if (page != 0) data[page] = 0x2F;
    return data;
}

TEST(SupportedPages, LooksThroughTheListAsFarAsItAndTheReplyReach)
{
    struct Row {
        const char* what;
        std::vector<uint8_t> reply;
        bool listed;
    } rows[] = {
        {"listed among others", BytesFromHex("00 00 00 04 00 10 2F 32"), true},
        {"the last code of the list", BytesFromHex("00 00 00 03 00 10 2F"), true},
        {"not listed", BytesFromHex("00 00 00 03 00 10 32"), false},
        {"behind the page length", BytesFromHex("00 00 00 02 00 10 2F"), false},
        {"a list without its own code 00h, the page first", BytesFromHex("00 00 00 02 2F 32"), true},
        {"the page's code in the header only", BytesFromHex("00 2F 00 00"), false},
        {"another page than 00h", BytesFromHex("2F 00 00 02 00 2F"), false},
        {"an empty reply", {}, false},
        {"a page length of FFFFh, the page in the last byte asked for", FullReply("00 00 FF FF", 510), true},
        {"a page length of FFFFh, the page not in the reply", FullReply("00 00 FF FF"), false},
    };
    for (const Row& row : rows) {
        auto library = testing::LibraryOver(testing::MachineFor("{}"));
        ReplyAdapter adapter(library->Context());
        adapter.replies[ReplyAdapter::Key(0x4D, 0x00)] = Reply{status::kOk, row.reply, {}};
        bool listed = !row.listed;
        EXPECT_EQ(LogPageListed(adapter, 0, 3, 0x2F, &listed), status::kOk) << row.what;
        EXPECT_EQ(listed, row.listed) << row.what;
        EXPECT_EQ(adapter.sent, std::vector<std::string>{"4D 00 40 00 00 00 00 01 FF 00"}) << row.what;
    }
}

// A page length claiming more than was asked for: the bytes of the data area
// behind the reply, left there by an earlier command, are not part of it.
TEST(SupportedPages, NothingBeyondTheBytesAskedFor)
{
    auto library = testing::LibraryOver(testing::MachineFor("{}"));
    ReplyAdapter adapter(library->Context());
    std::memset(adapter.GetBuffer(1), 0x2F, 1024);
    adapter.replies[ReplyAdapter::Key(0x4D, 0x00)] = Reply{status::kOk, FullReply("00 00 FF FF"), {}};
    bool listed = true;
    EXPECT_EQ(LogPageListed(adapter, 0, 3, 0x2F, &listed), status::kOk);
    EXPECT_FALSE(listed);

    // A reply shorter than its page length reads as zeros behind its end.
    adapter.replies[ReplyAdapter::Key(0x4D, 0x00)] = Reply{status::kOk, BytesFromHex("00 00 00 40 00 10"), {}};
    std::memset(adapter.GetBuffer(1), 0x2F, 1024);
    listed = true;
    EXPECT_EQ(LogPageListed(adapter, 0, 3, 0x2F, &listed), status::kOk);
    EXPECT_FALSE(listed);
}

TEST(SupportedPages, AFailureIsReturnedAndListsNothing)
{
    auto library = testing::LibraryOver(testing::MachineFor("{}"));
    ReplyAdapter adapter(library->Context());
    // CHECK CONDITION, BUSY, a host failure.
    for (const Status answer : {scsi::kCheckCondition, Status::Device(0x08), status::kGenFailure}) {
        adapter.replies[ReplyAdapter::Key(0x4D, 0x00)] = Reply{answer, BytesFromHex("00 00 00 02 00 2F"), {}};
        bool listed = true;
        EXPECT_EQ(LogPageListed(adapter, 0, 3, 0x2F, &listed), answer);
        EXPECT_FALSE(listed) << answer;
    }
}

} // namespace
} // namespace veldrane
