// The firmware catalog: record lines and their five fields, the lines passed
// over, the revision fix-up, slots that cut long fields, and the whole load
// from the working directory with its message on failure.
#include "tool/Catalog.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace ombrelix {
namespace {

const char* const kExample = "1,X,DISKCO,DK318404LC,Y,0001,0002,a,b,c,FW0002.BIN,end";

// An empty slice gives an empty string without its start pointer being read.
std::string Text(LineSlice slice) { return slice.length == 0 ? std::string() : std::string(slice.start, slice.length); }

struct Fields {
    std::string vendor, product, currentRevision, newRevision, imageFile;
    bool operator==(const Fields&) const = default;
};

// GoogleTest prints through this operator when a comparison fails; the bars and brackets make
// empty fields and stray blanks visible.
std::ostream& operator<<(std::ostream& out, const Fields& f)
{
    return out << "[" << f.vendor << "|" << f.product << "|" << f.currentRevision << "|" << f.newRevision << "|"
               << f.imageFile << "]";
}

// Each slot is read up to its first zero byte, so slots must be terminated, and text behind an
// embedded zero is not seen here.
Fields FieldsOf(const CatalogEntry& entry)
{
    return {entry.vendor, entry.product, entry.currentRevision, entry.newRevision, entry.imageFile};
}

struct RecordCase {
    const char* what;
    std::string line;
    Fields expected;
};

TEST(CatalogRecord, FieldsOfARecordLine)
{
    // Counting from 1, the fields taken are the 3rd, 4th, 6th, 7th and 11th, and each counts only
    // when a comma ends it: in "7,X,DISKCO,DK31,Y,0001" the 0001 is not taken as the revision. An
    // empty or 3-character current revision is replaced by the last 4 characters of the product if
    // the product is longer than that: DK318404LC gives 04LC, while DK31 leaves the revision
    // empty.
    const RecordCase cases[] = {
        {"the example line", kExample, {"DISKCO", "DK318404LC", "0001", "0002", "FW0002.BIN"}},
        {"a space after every comma",
         "1, X, DISKCO, DK318404LC, Y, 0001, 0002, a, b, c, FW0002.BIN, end",
         {"DISKCO", "DK318404LC", "0001", "0002", "FW0002.BIN"}},
        {"no text after the image file's comma",
         "1,X,DISKCO,DK318404LC,Y,0001,0002,a,b,c,FW0002.BIN",
         {"DISKCO", "DK318404LC", "0001", "0002", ""}},
        {"too few commas leave the later fields empty", "7,X,DISKCO,DK31,Y,0001", {"DISKCO", "DK31", "", "", ""}},
        {"empty fields between commas", "1,,,DK318404LC,,0001,,,,,F.BIN,", {"", "DK318404LC", "0001", "", "F.BIN"}},
        {"only leading spaces are dropped; tabs and trailing blanks stay",
         "1,X,  DISK CO  ,\tDK,Y,0001,0002,,,,F,",
         {"DISK CO  ", "\tDK", "0001", "0002", "F"}},
        {"a missing revision comes from the end of a long product",
         "1,X,DISKCO,DK318404LC XY03,Y,,0002,a,b,c,F,",
         {"DISKCO", "DK318404LC XY03", "XY03", "0002", "F"}},
        {"a 3-character revision is replaced as well",
         "1,X,DISKCO,DK318404LC,Y,001,0002,a,b,c,F,",
         {"DISKCO", "DK318404LC", "04LC", "0002", "F"}},
        {"a product of 4 characters keeps the empty revision",
         "1,X,DISKCO,DK31,Y,,0002,a,b,c,F,",
         {"DISKCO", "DK31", "", "0002", "F"}},
        {"a revision of 4 characters is kept",
         "1,X,DISKCO,DK318404LC,Y,AB12,0002,a,b,c,F,",
         {"DISKCO", "DK318404LC", "AB12", "0002", "F"}},
    };
    for (const RecordCase& c : cases) {
        // The scanner is declared after the directory, so it is destroyed before the directory is
        // removed.
        test::WorkingDirectory directory;
        // The line ending must not show up in a field, even when no comma closes the last one.
        directory.Write("record.txt", c.line + "\r\n");
        TextScanner scanner;
        ASSERT_EQ(scanner.OpenFile("record.txt"), 0u);
        CatalogFields fields;
        ASSERT_EQ(ReadCatalogRecord(scanner, fields), kRecordRead) << c.what;
        // The slices are copied into strings before the next read on the scanner, so the
        // comparison does not rely on them staying valid.
        const Fields got{Text(fields.vendor), Text(fields.product), Text(fields.currentRevision),
                         Text(fields.newRevision), Text(fields.imageFile)};
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(ReadCatalogRecord(scanner, fields), kNoMoreRecords) << c.what;
    }
}

TEST(CatalogRecord, LinesPassedOver)
{
    test::WorkingDirectory directory;
    directory.Write("lines.txt", "# comment\n"
                                 " 1,X,BLANK,FIRST,,0001,0002,a,b,c,F,\n"
                                 "Vendor,Product\n"
                                 "2,X,BAR,DK|1,Y,0001,0002,a,b,c,F,\n"
                                 "3,X,DISKCO,DK1,Y,0001,0002,a,b,c,F,end|\n"
                                 "4,X,KEPT,DK2,Y,0001,0002,a,b,c,F,\n");
    TextScanner scanner;
    ASSERT_EQ(scanner.OpenFile("lines.txt"), 0u);
    CatalogFields fields;
    // Six lines give only three results before the end: two passed over and one record. Three of
    // the five unwanted lines are therefore skipped within a call, so results cannot be used to
    // count lines.
    EXPECT_EQ(ReadCatalogRecord(scanner, fields), kRecordPassedOver);
    EXPECT_EQ(ReadCatalogRecord(scanner, fields), kRecordPassedOver);
    EXPECT_EQ(ReadCatalogRecord(scanner, fields), kRecordRead);
    EXPECT_EQ(Text(fields.vendor), "KEPT");
    EXPECT_EQ(ReadCatalogRecord(scanner, fields), kNoMoreRecords);
    // The end is stable: asking again gives the same answer.
    EXPECT_EQ(ReadCatalogRecord(scanner, fields), kNoMoreRecords);
}

// The result of a load from the test's working directory.
struct Loaded {
    StatusCode status;
    std::vector<Fields> entries;
    std::string output;
};

// Needs the directory object alive, because the file names used here are relative and resolve
// against the working directory it has set.
Loaded Load(const test::WorkingDirectory& directory)
{
    Catalog catalog;
    std::FILE* stream = std::fopen("console.txt", "wb");
    EXPECT_NE(stream, nullptr);
    Loaded loaded{};
    {
        // The inner block ends the writer's life before its stream is closed.
        ConsoleWriter console(stream);
        loaded.status = LoadCatalog(catalog, console);
    }
    // Closing flushes the stream, so the read below sees all of the output.
    std::fclose(stream);
    for (std::uint32_t i = 0; i < catalog.count; ++i) loaded.entries.push_back(FieldsOf(catalog.entries[i]));
    loaded.output = directory.Read("console.txt");
    return loaded;
}

TEST(LoadCatalog, MissingFileIsReportedWithTheHostNumber)
{
    test::WorkingDirectory directory;
    const Loaded loaded = Load(directory);
    // 2 is the host's number for a missing file on Windows as well as on POSIX systems, so one
    // literal serves both.
    EXPECT_EQ(loaded.status, 2u);
    EXPECT_TRUE(loaded.entries.empty());
    EXPECT_EQ(loaded.output, "error: 2  reading <CATALOG.DAT>\n");
}

TEST(LoadCatalog, AFolderNamedLikeTheCatalogIsAnErrorNotAnEmptyCatalog)
{
    test::WorkingDirectory directory;
    std::filesystem::create_directory("CATALOG.DAT");
    const Loaded loaded = Load(directory);
    // Windows refuses to open a folder as a file; elsewhere it opens and its
    // first read fails. Either way the number is the C library's.
    EXPECT_NE(loaded.status, 0u);
    EXPECT_TRUE(loaded.entries.empty());
    // The message has to carry the same number that the call returned, whichever it is on this
    // host.
    EXPECT_EQ(loaded.output, "error: " + std::to_string(loaded.status) + "  reading <CATALOG.DAT>\n");
}

struct LoadCase {
    const char* what;
    std::string file;
    std::vector<Fields> expected;
};

TEST(LoadCatalog, RecordsInFileOrder)
{
    const Fields example{"DISKCO", "DK318404LC", "0001", "0002", "FW0002.BIN"};
    // An empty line ends the load, so the OTHER record behind it is not loaded, while headings,
    // comments and the | line are only skipped. A backslash at the end of a line joins the next
    // one to it; here the break falls in the fifth field, which is not taken, so the two spaces
    // after it leave no trace.
    const LoadCase cases[] = {
        {"an empty file", "", {}},
        {"a file without record lines", "Vendor,Product\n# nothing here\n", {}},
        {"headings, comments and a | line among records",
         "Catalog of firmware images\r\n" + std::string(kExample) +
             "\r\n# second\r\n5,X,SKIP,DK|9,Y,1,2,a,b,c,S.BIN,\r\n9,X,OTHER,OT1234,Y,0100,0200,a,b,c,OT.BIN,\r\n",
         {example, {"OTHER", "OT1234", "0100", "0200", "OT.BIN"}}},
        {"nothing after the first empty line",
         std::string(kExample) + "\n\n9,X,OTHER,OT1234,Y,1,2,a,b,c,OT.BIN,\n",
         {example}},
        {"a last line without a line feed", std::string(kExample), {example}},
        {"a record joined over two lines",
         "1,X,DISKCO,DK318404LC,Y\\\r\n  ,0001,0002,a,b,c,FW0002.BIN,end\r\n",
         {example}},
    };
    for (const LoadCase& c : cases) {
        test::WorkingDirectory directory;
        directory.Write("CATALOG.DAT", c.file);
        const Loaded loaded = Load(directory);
        // A catalog without records is a success, and success prints nothing.
        EXPECT_EQ(loaded.status, 0u) << c.what;
        EXPECT_EQ(loaded.entries, c.expected) << c.what;
        EXPECT_EQ(loaded.output, "") << c.what;
    }
}

TEST(LoadCatalog, LongFieldsAreCutToTheirSlots)
{
    test::WorkingDirectory directory;
    const std::string vendor(20, 'V');
    const std::string product(60, 'P');
    const std::string revision(12, 'R');
    const std::string image(50, 'I');
    directory.Write("CATALOG.DAT", "1,X," + vendor + "," + product + ",Y," + revision + "," + revision + ",a,b,c," +
                                       image + ",\n2,X,NEXT,DK2,Y,0001,0002,a,b,c,N.BIN,\n");
    Catalog catalog;
    ConsoleWriter console;
    ASSERT_EQ(LoadCatalog(catalog, console), 0u);
    ASSERT_EQ(catalog.count, 2u);
    EXPECT_EQ(FieldsOf(catalog.entries[0]), (Fields{std::string(7, 'V'), std::string(39, 'P'), std::string(7, 'R'),
                                                    std::string(7, 'R'), std::string(39, 'I')}));
    EXPECT_EQ(FieldsOf(catalog.entries[1]), (Fields{"NEXT", "DK2", "0001", "0002", "N.BIN"}));
}

TEST(LoadCatalog, StrangeBytesStayInsideTheEntry)
{
    test::WorkingDirectory directory;
    const char first[] = "1,X,DI\0SK,DK\xFF\x01,Y,0001,0002,a,b,c,F.BIN,\n";
    // The length is given because the text holds a zero byte, where a plain conversion would stop;
    // the 1 taken off is the literal's own terminator.
    directory.Write("CATALOG.DAT", std::string(first, sizeof first - 1) + "2,X,NEXT,DK2,Y,0001,0002,a,b,c,N.BIN,\n");
    Catalog catalog;
    ConsoleWriter console;
    ASSERT_EQ(LoadCatalog(catalog, console), 0u);
    ASSERT_EQ(catalog.count, 2u);
    const CatalogEntry& entry = catalog.entries[0];
    // Comparing all 8 bytes shows what FieldsOf cannot: SK behind the embedded zero is kept, and
    // the rest of the slot is zero.
    EXPECT_EQ(std::string(entry.vendor, sizeof entry.vendor), std::string("DI\0SK\0\0\0", 8));
    EXPECT_EQ(std::string(entry.product), "DK\xFF\x01");
    EXPECT_EQ(FieldsOf(catalog.entries[1]), (Fields{"NEXT", "DK2", "0001", "0002", "N.BIN"}));
}

TEST(LoadCatalog, OnlyTheFirst32768BytesAreRead)
{
    // 400 record lines of 100 bytes each, the image file last. The 328th line
    // starts at 32,700 and is seen only up to 32,768, short of the comma that
    // would end its image file's field: its image file is empty.
    std::string file;
    std::vector<Fields> expected;
    for (int i = 0; i < 400; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%03d", i);
        const std::string image = "IMG" + std::string(number) + ".BIN";
        const std::string head = std::string(number) + ",X,DISKCO,DK" + number + ",Y,0001,0002,a,b,";
        const std::string tail = "," + image + ",";
        // With three-digit numbers the head has 35 characters and the tail 12, so 52 z fill the
        // tenth field up to 99, and the line feed makes 100.
        file += head + std::string(99 - head.size() - tail.size(), 'z') + tail + "\n";
        // The limit holds 327 whole lines and 68 bytes of the next, number 327. Those end inside
        // the z padding, so its vendor, product and revisions are complete and it still counts as
        // a record.
        if (i < 328) expected.push_back({"DISKCO", "DK" + std::string(number), "0001", "0002", image});
    }
    ASSERT_EQ(file.size(), 40000u);
    expected.back().imageFile = "";
    test::WorkingDirectory directory;
    directory.Write("CATALOG.DAT", file);
    const Loaded loaded = Load(directory);
    EXPECT_EQ(loaded.status, 0u);
    EXPECT_EQ(loaded.entries, expected);
}

} // namespace
} // namespace ombrelix
