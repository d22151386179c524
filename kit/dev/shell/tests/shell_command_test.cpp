/*
 * Pins down how commands and results are decoded and shown, and how raw output is bounded, cut and
 * cleaned. The sizes used sit exactly on a limit and one byte past it, so a shift by one in either
 * direction fails.
 */
#include "kit/dev/shell/shell_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "kit/dev/shell/shell_command_output.h"

namespace pellucor::kit {
namespace {

const std::string idText = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

TEST(ShellCommandTest, DecodingTakesDefaultsAndRefusesWrongTypes) {
    // A null counts as a missing field and takes the default. Only the id is required, as the
    // nameless-id case below shows.
    auto decoded = ShellCommand::fromJson(Json{{"id", idText}, {"name", nullptr}});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name, "");
    EXPECT_EQ(decoded->symbol, "terminal");
    EXPECT_EQ(decoded->folder, "~");
    EXPECT_FALSE(decoded->runsInTerminal);
    EXPECT_EQ(decoded->timeLimit, 600);
    EXPECT_EQ(ShellCommand::fromJson(decoded->toJson()), decoded);
    EXPECT_FALSE(ShellCommand::fromJson(Json{{"name", "x"}}));
    // A value of the wrong type refuses the whole command instead of falling back to the default,
    // and `true` isn't read as the number 1.
    EXPECT_FALSE(ShellCommand::fromJson(Json{{"id", idText}, {"asksFirst", "yes"}}));
    EXPECT_FALSE(ShellCommand::fromJson(Json{{"id", idText}, {"timeLimit", true}}));
}

TEST(ShellCommandTest, TitleAndFolder) {
    ::setenv("HOME", "/home/someone", 1);
    ShellCommand command;
    command.name = " \n ";
    EXPECT_EQ(command.title(), "Untitled");
    command.folder = "  ";
    EXPECT_EQ(command.folderPath(), "/home/someone");
    command.folder = "~/src/";
    EXPECT_EQ(command.folderPath(), "/home/someone/src");
    // `~name` means that user's home folder, not a folder under HOME.
    command.folder = "~root/x";
    EXPECT_EQ(command.folderPath(), "/root/x");
    command.command = " \n";
    EXPECT_FALSE(command.hasCommand());
}

TEST(ShellCommandResultTest, JsonAndDurations) {
    auto result = ShellCommandResult::make(ShellCommandOutcome::couldNotStart, std::nullopt, platform::Date(10),
                                           platform::Date(10.3), "a\nlast one  \n\n", false);
    // Blank lines at the end are passed over and trailing spaces dropped.
    EXPECT_EQ(result.lastLine, "last one");
    auto json = result.toJson();
    // A missing exit code is left out of the JSON, not written as null.
    EXPECT_FALSE(json.contains("exitCode"));
    EXPECT_EQ(ShellCommandResult::fromJson(json), result);
    json["outcome"] = "exploded";
    EXPECT_FALSE(ShellCommandResult::fromJson(json));

    EXPECT_EQ(result.durationText("en_US"), "0.3s");
    // An end before the start, as after a clock change, counts as zero.
    result.ended = platform::Date(5);
    EXPECT_EQ(result.duration(), 0);
    EXPECT_EQ(result.durationText("en_US"), "0.0s");
    result.ended = platform::Date(10 + 75.4);
    EXPECT_EQ(result.durationText("en_US"), "1m 15s");
    // 3605 s is 1 h, 0 min and 5 s: the empty minutes aren't shown and the seconds are dropped.
    result.ended = platform::Date(10 + 3605);
    EXPECT_EQ(result.durationText("en_US"), "1h");
}

TEST(OutputBufferTest, TrimsPastItsBound) {
    OutputBuffer buffer;
    // `append` expects its caller to hold the lock.
    std::lock_guard guard(buffer.lock);
    buffer.append(std::string(OutputBuffer::bound, 'a'));
    EXPECT_EQ(buffer.data.size(), OutputBuffer::bound);
    EXPECT_FALSE(buffer.trimmed);
    buffer.append("b");
    // One byte past the bound trims the front down to 262144 + 4096 bytes, still more than
    // `ShellCommandOutput::limit` keeps.
    EXPECT_EQ(buffer.data.size(), 266240u);
    EXPECT_EQ(buffer.data.back(), 'b');
    EXPECT_TRUE(buffer.trimmed);
    // Once closed, the buffer ignores whatever still arrives.
    buffer.closed = true;
    buffer.append("c");
    EXPECT_EQ(buffer.data.back(), 'b');
}

TEST(ShellCommandOutputTest, Capped) {
    auto whole = ShellCommandOutput::capped(std::string(262144, 'x'), ShellCommandOutput::limit);
    EXPECT_FALSE(whole.cut);
    EXPECT_EQ(whole.bytes.size(), 262144u);
    std::string bytes(262145, 'x');
    // The last 262144 bytes begin at index 1. The cut then moves past the newline at index 11 to
    // start on a whole line: 262145 - 12 = 262133.
    bytes[1 + 10] = '\n';
    auto cut = ShellCommandOutput::capped(bytes, ShellCommandOutput::limit);
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(cut.bytes.size(), 262133u);
    // With no newline to move to, the full limit is kept from mid-line.
    auto noLine = ShellCommandOutput::capped(std::string(262145, 'x'), ShellCommandOutput::limit);
    EXPECT_EQ(noLine.bytes.size(), 262144u);
}

TEST(ShellCommandOutputTest, CleanAndLastLine) {
    struct Case {
        std::string in, out;
    };
    // A carriage return discards the line so far unless a newline follows, and a backspace takes
    // one character but not a newline. Escape sequences vanish whole, even when unfinished at the
    // end of the text.
    const Case cases[] = {
        {"50%\r100%\n", "100%\n"},
        {"abc\r\n", "abc\n"},
        {"ab\bc", "ac"},
        {"\x1b[31mred\x1b[0m", "red"},
        {"a\x1b\nb", "ab"},
        {"x\x1b]0;title\x07y", "xy"},
        {"x\x1b]0;title\x1b\\y", "xy"},
        {"x\x1b[12", "x"},
        {"t\tab\x01\x7f", "t\tab"},
        {"\n\b", "\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShellCommandOutput::clean(c.in), c.out) << c.in;

    EXPECT_EQ(ShellCommandOutput::lastLine("one\ntwo\n\n  \n", 160), "two");
    EXPECT_EQ(ShellCommandOutput::lastLine("", 160), "");
    EXPECT_EQ(ShellCommandOutput::lastLine(std::string(160, 'a'), 160), std::string(160, 'a'));
    // The ellipsis counts towards the limit: 159 + 1 = 160.
    EXPECT_EQ(ShellCommandOutput::lastLine(std::string(161, 'a'), 160), std::string(159, 'a') + "\u2026");
}

}  // namespace
}  // namespace pellucor::kit
