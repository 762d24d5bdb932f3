// The text scanner: lines as slices of its one buffer, continuation, trimming,
// the buffer's limit and the failures of opening.
#include "tool/TextScanner.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrelix {
namespace {

// For an empty slice start is not looked at, so it need not point anywhere.
std::string SliceText(LineSlice line)
{
    return line.length == 0 ? std::string() : std::string(line.start, line.length);
}

// Every line up to the first empty slice.
std::vector<std::string> Lines(TextScanner& scanner)
{
    // The slices are copied into strings because they lie in the scanner's buffer, and LinesOf
    // returns the lines after its scanner is gone.
    std::vector<std::string> lines;
    for (LineSlice line = scanner.ReadLine(); line.length > 0; line = scanner.ReadLine())
        lines.push_back(SliceText(line));
    return lines;
}

// The scanner is declared after the directory and so destroyed before it. The check is an EXPECT
// because ASSERT can only be used in functions returning void.
std::vector<std::string> LinesOf(const std::string& bytes)
{
    test::WorkingDirectory directory;
    directory.Write("lines.txt", bytes);
    TextScanner scanner;
    EXPECT_EQ(scanner.OpenFile("lines.txt"), 0u);
    return Lines(scanner);
}

struct LinesCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> expected;
};

TEST(TextScanner, LinesOfAFile)
{
    // After a backslash the scanner takes the whole run of blanks and line breaks, plus the
    // character that ends it, as text. In the case with two backslashes the second one ends the
    // run of the first, so it joins nothing and the line feed after it ends the line. Where a run
    // reaches the end of the file, trailing blanks are trimmed back to the backslash.
    const LinesCase cases[] = {
        {"two lines ending in CR LF", "A\r\nB\r\n", {"A", "B"}},
        {"an empty file", "", {}},
        {"a line of blanks ends the reading", "A\n \t\f\r\nB\n", {"A"}},
        {"an empty line ends the reading", "A\n\nB\n", {"A"}},
        {"backslash joins the next line, keeping the break and the blanks", "ab\\\r\n  cd\r\n", {"ab\\\r\n  cd"}},
        {"the run after a backslash swallows a blank line", "a\\\n\nb\nc\n", {"a\\\n\nb", "c"}},
        {"the character ending the run is text, even a backslash", "a\\\\\nb\n", {"a\\\\", "b"}},
        {"a backslash at the end of the file", "a\\", {"a\\"}},
        {"a backslash followed by blanks to the end of the file", "a\\ \r\n", {"a\\"}},
        {"a last line without a line feed", "A\nlast", {"A", "last"}},
        {"leading blanks stay, trailing ones go", "  lead \t\r\n", {"  lead"}},
        {"vertical tab and bytes from 128 up are not blank", "x\v\ny\xA0\n", {"x\v", "y\xA0"}},
        {"a zero byte is text", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const LinesCase& c : cases) EXPECT_EQ(LinesOf(c.bytes), c.expected) << c.what;
}

TEST(TextScanner, OnlyTheFirst32768CharactersAreSeen)
{
    // 400 lines of 99 characters and a line feed: 40,000 characters. The
    // 328th line starts at 32,700 and is cut after 68 characters.
    std::string bytes;
    for (int i = 0; i < 400; ++i) {
        std::string line = std::to_string(i);
        // Each line is its number filled up to 99 characters with a letter that changes from line
        // to line, so a line that is shifted or repeated does not compare equal.
        line.resize(99, static_cast<char>('a' + i % 26));
        bytes += line + "\n";
    }
    const std::vector<std::string> lines = LinesOf(bytes);
    // These are 327 whole lines and the cut one. ASSERT stops here on another count, since the
    // code below indexes up to 327.
    ASSERT_EQ(lines.size(), 328u);
    for (std::size_t i = 0; i < 327; ++i) EXPECT_EQ(lines[i], bytes.substr(i * 100, 99)) << i;
    EXPECT_EQ(lines[327], bytes.substr(32700, 68));
}

TEST(TextScanner, LongLineIsCutAndLaterLinesComeBackEmpty)
{
    test::WorkingDirectory directory;
    directory.Write("long.txt", std::string(40000, 'x') + "\nnext\n");
    TextScanner scanner;
    ASSERT_EQ(scanner.OpenFile("long.txt"), 0u);
    EXPECT_EQ(SliceText(scanner.ReadLine()), std::string(32768, 'x'));
    // The first line has filled the buffer, so "next" has no room and comes back as an empty
    // slice.
    EXPECT_EQ(scanner.ReadLine().length, 0u);
    // The rest of the file was still consumed.
    char c = '\0';
    EXPECT_EQ(scanner.ReadChar(c), -1);
}

// ReadChar reports the end by its result and not by the character. The byte 0xFF, which as a
// signed char equals -1, must therefore arrive as text, and CR and LF arrive unchanged.
TEST(TextScanner, CharactersOneByOne)
{
    test::WorkingDirectory directory;
    directory.Write("chars.txt", "a\r\n\xFF");
    TextScanner scanner;
    ASSERT_EQ(scanner.OpenFile("chars.txt"), 0u);
    std::string read;
    char c = '\0';
    while (scanner.ReadChar(c) == 0) read += c;
    EXPECT_EQ(read, "a\r\n\xFF");
    // Asking again after the end gives the end again.
    EXPECT_EQ(scanner.ReadChar(c), -1);
}

// The second reading must give the same lines, so neither the file position nor the buffer's
// content may carry over from the first.
TEST(TextScanner, OpeningAgainRewinds)
{
    test::WorkingDirectory directory;
    directory.Write("twice.txt", "one\ntwo\n");
    TextScanner scanner;
    ASSERT_EQ(scanner.OpenFile("twice.txt"), 0u);
    // The parentheses are needed because the macro would otherwise split its arguments at the
    // comma between the braces.
    EXPECT_EQ(Lines(scanner), (std::vector<std::string>{"one", "two"}));
    scanner.CloseFile();
    ASSERT_EQ(scanner.OpenFile("twice.txt"), 0u);
    EXPECT_EQ(Lines(scanner), (std::vector<std::string>{"one", "two"}));
}

// The failed opening happens while another file is open. That file must not stay readable, or the
// caller would go on with lines of the wrong one.
TEST(TextScanner, MissingFileGivesTheHostNumberAndLeavesTheScannerClosed)
{
    test::WorkingDirectory directory;
    directory.Write("present.txt", "line\n");
    TextScanner scanner;
    ASSERT_EQ(scanner.OpenFile("present.txt"), 0u);
    EXPECT_EQ(scanner.OpenFile("absent.txt"), 2u); // the host's number for a missing file
    char c = '\0';
    EXPECT_EQ(scanner.ReadChar(c), -1);
    EXPECT_EQ(scanner.ReadLine().length, 0u);
    // CloseFile has to accept a scanner with nothing open, even twice in a row.
    scanner.CloseFile();
    scanner.CloseFile();
}

// A read that gives no character leaves the caller's variable alone, so c keeps its 'k'.
TEST(TextScanner, NothingIsReadWithoutAnOpenFile)
{
    TextScanner scanner;
    char c = 'k';
    EXPECT_EQ(scanner.ReadChar(c), -1);
    EXPECT_EQ(c, 'k');
    EXPECT_EQ(scanner.ReadLine().length, 0u);
}

} // namespace
} // namespace ombrelix
