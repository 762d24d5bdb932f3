// The console writer: what reaches the stream, and that it is there before the
// tool would wait for input, on a fully buffered stream like a pipe.
#include "tool/ConsoleWriter.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace ombrelix {
namespace {

// Runs the writes on a writer over a file and returns what another reader of
// the file sees while the writer's stream is still open.
std::string VisibleAfter(const std::function<void(ConsoleWriter&)>& writes)
{
    test::WorkingDirectory directory;
    std::FILE* stream = std::fopen("out.txt", "wb");
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr) return {};
    ConsoleWriter writer(stream);
    writes(writer);
    std::string seen = directory.Read("out.txt");
    std::fclose(stream);
    return seen;
}

struct WriteCase {
    const char* what;
    std::function<void(ConsoleWriter&)> writes;
    std::string expected;
};

TEST(ConsoleWriter, WritesWhatItIsGivenAndNothingElse)
{
    const std::string wide(300, 'w');
    const WriteCase cases[] = {
        {"empty text", [](ConsoleWriter& w) { w.WriteText(""); }, ""},
        {"empty line", [](ConsoleWriter& w) { w.WriteLine(""); }, "\n"},
        {"one character", [](ConsoleWriter& w) { w.WriteChar('x'); }, "x"},
        {"text keeps its own line feeds", [](ConsoleWriter& w) { w.WriteText("a\nb\r\n"); }, "a\nb\r\n"},
        {"progress, then done. on the same line",
         [](ConsoleWriter& w) {
             w.WriteText("Loading... ");
             w.WriteLine("done.");
         },
         "Loading... done.\n"},
        {"a line longer than any terminal is not broken", [&wide](ConsoleWriter& w) { w.WriteLine(wide.c_str()); },
         wide + "\n"},
        {"formatted message", [](ConsoleWriter& w) { w.WriteFormatted("error: %d  reading <%s>\n", 2, "CATALOG.DAT"); },
         "error: 2  reading <CATALOG.DAT>\n"},
        {"formatted message cut to its 256-character buffer",
         [&wide](ConsoleWriter& w) { w.WriteFormatted("%s!", wide.c_str()); }, std::string(255, 'w')},
    };
    for (const WriteCase& c : cases) EXPECT_EQ(VisibleAfter(c.writes), c.expected) << c.what;
}

TEST(ConsoleWriter, PromptIsVisibleBeforeInputIsRead)
{
    const char* prompt = "To exit, type 0 (zero), x, or q: ";
    EXPECT_EQ(VisibleAfter([prompt](ConsoleWriter& w) { w.WriteText(prompt); }), prompt);
    EXPECT_EQ(VisibleAfter([](ConsoleWriter& w) { w.WriteChar('?'); }), "?");
    EXPECT_EQ(VisibleAfter([](ConsoleWriter& w) { w.WriteFormatted("Disk %d? ", 3); }), "Disk 3? ");
}

} // namespace
} // namespace ombrelix
