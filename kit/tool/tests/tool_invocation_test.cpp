// Reading pellucor's command line: options anywhere, "--", refusals, help,
// relative paths, and the table that help is written from.

#include "kit/tool/tool_invocation.h"

#include <gtest/gtest.h>

#include <sstream>

namespace pellucor::kit {
namespace {

using Words = std::vector<std::string>;
using Given = std::vector<std::pair<std::string, std::string>>;

// Feeds word lists straight to readToolInvocation and compares the values that come back, so no
// process is started and no subcommand runs. The result is either a ToolInvocation or a
// ToolInvocationError. Tests of accepted lines go through invoked, which turns an unexpected
// refusal into a recorded failure and an empty invocation, while tests of refusals open the result
// themselves. The last two tests take their expectations from toolCommands(), so a row added to
// that table is checked without a change here.
ToolInvocation invoked(const Words& words) {
    auto read = readToolInvocation(words, "/home/user/work");
    // ADD_FAILURE rather than an ASSERT macro: those return without a value, which a function
    // returning a ToolInvocation cannot do.
    if (auto* error = std::get_if<ToolInvocationError>(&read)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    return std::get<ToolInvocation>(read);
}

// The handler gets the plain words; the options are the table's alone, so a
// word after "--" is a plain word whatever it spells.
TEST(ToolInvocation, TakesOptionsAnywhereAndGivesTheHandlerOnlyItsWords) {
    struct Case {
        Words words;
        const char* command;
        bool json, watch, help;
        Words arguments;
        // Empty unless a row says otherwise, so the short rows also check that nothing was
        // recorded. In these rows --json and --watch show only in their booleans, while a
        // command's own flag such as --force is recorded with an empty value.
        Given given = {};
    };
    const Case cases[] = {
        {{"stats", "--json"}, "stats", true, false, false, {}},
        {{"git", "--json", "."}, "git", true, false, false, {"."}},
        {{"--watch", "git", "a", "--json", "b"}, "git", true, true, false, {"a", "b"}},
        {{"agenda", "--calendar-folder", "/c", "--days", "3"},
         "agenda",
         false,
         false,
         false,
         {},
         {{"calendar-folder", "/c"}, {"days", "3"}}},
        {{"servers", "--force", "stop", "8080"}, "servers", false, false, false, {"stop", "8080"}, {{"force", ""}}},
        {{"lyrics", "--duration=200", "Song", "Band"},
         "lyrics",
         false,
         false,
         false,
         {"Song", "Band"},
         {{"duration", "200"}}},
        // "--" ends the options: the command after it keeps its own.
        {{"run", "list", "--", "ls", "--json", "-l"}, "run", false, false, false, {"list", "--", "ls", "--json", "-l"}},
        {{"todos", "add", "L", "--", "--json"}, "todos", false, false, false, {"add", "L", "--json"}},
        {{"countdowns", "add", "2026-12-31", "--", "--yearly"},
         "countdowns",
         false,
         false,
         false,
         {"add", "2026-12-31", "--yearly"}},
        {{"github", "prs", "--", "--gh", "x"}, "github", false, false, false, {"prs", "--gh", "x"}},
        // Before the subcommand too: no word after it is an option.
        {{"--json", "--", "timers", "add", "60", "--json"}, "timers", true, false, false, {"add", "60", "--json"}},
        {{"--", "stats", "--help"}, "stats", false, false, false, {"--help"}},
        {{"--", "run", "l", "--watch", "--", "ls", "--json"},
         "run",
         false,
         false,
         false,
         {"l", "--watch", "--", "ls", "--json"}},
        {{"stats", "--help"}, "stats", false, false, true, {}},
        {{"-h", "git"}, "git", false, false, true, {}},
    };
    for (const auto& c : cases) {
        const auto invocation = invoked(c.words);
        // Fatal, because the next line dereferences the command.
        ASSERT_NE(invocation.command, nullptr) << c.words[0];
        EXPECT_EQ(invocation.command->name, c.command);
        EXPECT_EQ(invocation.options.json, c.json) << c.words[0];
        EXPECT_EQ(invocation.options.watch, c.watch) << c.words[0];
        EXPECT_EQ(invocation.help, c.help) << c.words[0];
        // A help row settles only the command and the flags; its words and recorded options are
        // left open.
        if (c.help) continue;
        EXPECT_EQ(invocation.arguments, c.arguments) << c.words[0];
        EXPECT_EQ(invocation.options.given, c.given) << c.words[0];
    }
    // Help asked without a subcommand leaves the command null, so whoever uses an invocation must
    // look at help before following the pointer.
    EXPECT_EQ(invoked({"--help"}).command, nullptr);
    EXPECT_TRUE(invoked({"--help"}).help);
}

TEST(ToolInvocation, RefusesWhatItDoesNotKnowInOneLine) {
    struct Case {
        Words words;
        const char* message;
    };
    // Options are looked up in the command's own row: --calendar-folder belongs to agenda and is
    // unknown to git. A missing value ("--days" at the end) and an empty one
    // ("--calendar-folder=") have different messages. "-5" and "-1.5" begin like options but are
    // refused as numbers, so the user reads what is wrong with the amount.
    const Case cases[] = {
        {{"frobnicate"}, "unknown subcommand 'frobnicate'; see pellucor help"},
        {{"git", "--bogus", "."}, "unknown option '--bogus'"},
        {{"stats", "-x"}, "unknown option '-x'"},
        {{"--bogus", "stats"}, "unknown option '--bogus'"},
        {{"agenda", "--days"}, "option '--days' needs a value"},
        {{"stats", "--json=yes"}, "option '--json' takes no value"},
        {{"git", "--calendar-folder", "x"}, "unknown option '--calendar-folder'"},
        {{"--watch", "lyrics", "Song", "Band"}, "lyrics has nothing to watch"},
        {{"sky", "--l", "5"}, "option '--l' is ambiguous (--lat, --lon)"},
        // An empty value is a slip whatever the option reads: a path, a program or a value.
        {{"agenda", "--calendar-folder="}, "option '--calendar-folder' has an empty value"},
        {{"about", "--profiler", ""}, "option '--profiler' has an empty value"},
        {{"sky", "--zone="}, "option '--zone' has an empty value"},
        {{"timers", "add", "-5"}, "'-5': the number must be positive"},
        {{"timers", "extend", "00000000-0000-4000-8000-000000000001", "-1.5"}, "'-1.5': the number must be positive"},
    };
    for (const auto& c : cases) {
        auto read = readToolInvocation(c.words, "/home/user/work");
        auto* error = std::get_if<ToolInvocationError>(&read);
        ASSERT_NE(error, nullptr) << c.message;
        EXPECT_EQ(error->message, c.message);
        // Each kind of refusal shares the one usage status, so only the message tells them apart.
        EXPECT_EQ(error->status, exitUsage);
    }
}

// A title or a name is text the store keeps and every application shows:
// bytes that are not UTF-8 are refused before anything runs, wherever they
// stand; a command's own words after "--" are its business.
TEST(ToolInvocation, RefusesATitleThatIsNotUtf8) {
    // The byte 0xff occurs nowhere in valid UTF-8, so the text is invalid whatever surrounds it.
    const std::string bad = "bad\xff";
    const Words refused[] = {
        {"timers", "add", "60", bad}, {"camera", "claim", bad},    {"run", bad, "--", "true"},
        {"todos", "new", bad},        {"todos", "new", "--", bad}, {"countdowns", "add", "2027-02-02", bad},
        {"stopwatches", "lap", bad},
    };
    for (const auto& words : refused) {
        auto read = readToolInvocation(words, "/");
        auto* error = std::get_if<ToolInvocationError>(&read);
        ASSERT_NE(error, nullptr) << words[0];
        EXPECT_EQ(error->message, "the title is not valid UTF-8");
        EXPECT_EQ(error->status, exitUsage);
    }
    // The other side of the rule: bytes in run's command and in git's folder pass, and "é" shows
    // that the check is for valid UTF-8, not for ASCII. The elements spell out Words because a
    // range-for cannot deduce a type from bare nested braces.
    for (const Words& words : {Words{"run", "ok", "--", "printf", bad}, Words{"git", bad}, Words{"todos", "new", "é"}})
        EXPECT_TRUE(std::holds_alternative<ToolInvocation>(readToolInvocation(words, "/"))) << words[0];
}

TEST(ToolInvocation, MakesPathOptionsAbsoluteAgainstTheWorkingFolder) {
    struct Case {
        Words words;
        Given given;
    };
    // Relative paths are joined to the folder that invoked passes, and "." and ".." are resolved:
    // "./data/../st.db" loses "data/.." and becomes /home/user/work/st.db. The test creates none
    // of these folders.
    const Case cases[] = {
        {{"screentime", "--db", "st.db"}, {{"db", "/home/user/work/st.db"}}},
        {{"screentime", "--db", "./data/../st.db"}, {{"db", "/home/user/work/st.db"}}},
        {{"screentime", "--db", "/var/st.db"}, {{"db", "/var/st.db"}}},
        // A program without a "/" is looked up on PATH.
        {{"github", "--gh", "./gh", "prs"}, {{"gh", "/home/user/work/gh"}}},
        {{"github", "--gh", "gh", "prs"}, {{"gh", "gh"}}},
        {{"battery", "--sysfs", "ps"}, {{"sysfs", "/home/user/work/ps"}}},
        // Not a path: left as given.
        {{"lyrics", "a", "b", "--service", "x/y"}, {{"service", "x/y"}}},
    };
    // Rows share their first two words, so the third labels a failure; a new row needs at least
    // three words.
    for (const auto& c : cases)
        EXPECT_EQ(invoked(c.words).options.given, c.given) << c.words[2];
}

// Every subcommand either watches or refuses --watch before it runs, and
// every option it parses is in its help.
TEST(ToolInvocation, TheTableDecidesWatchesAndHelp) {
    for (const auto& command : toolCommands()) {
        // Only the name follows --watch, so a command that watches must be accepted here even
        // without its usual words, and one that does not must complain about the watch rather than
        // about missing words.
        auto read = readToolInvocation({"--watch", std::string(command.name)}, "/");
        if (command.watches) {
            EXPECT_TRUE(std::holds_alternative<ToolInvocation>(read)) << command.name;
        } else {
            auto* error = std::get_if<ToolInvocationError>(&read);
            ASSERT_NE(error, nullptr) << command.name;
            EXPECT_EQ(error->message, std::string(command.name) + " has nothing to watch");
        }
        const auto help = toolHelp(command);
        for (const auto& option : command.options)
            EXPECT_NE(help.find("--" + std::string(option.name)), std::string::npos) << command.name;
        // The command's help and the general help are measured together. size() counts bytes
        // without the line break, so a character outside ASCII takes more than one of the 80.
        std::istringstream lines(help + toolHelp());
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 80u) << line;
    }
}

TEST(ToolInvocation, JsonHelpIsTheTable) {
    const auto table = toolTableJson();
    ASSERT_EQ(table["subcommands"].size(), toolCommands().size());
    // Found by name, so agenda may move within the table. Its options are read by position: index
    // 1 is the second one in the usage line, after --days.
    const auto& agenda = *std::find_if(table["subcommands"].begin(), table["subcommands"].end(),
                                       [](const auto& row) { return row["name"] == "agenda"; });
    EXPECT_EQ(agenda["usage"], "agenda [--days N] [--calendar-folder DIR]");
    // The JSON name carries its dashes, while the table's own option names are bare, as the help
    // test shows by adding them.
    EXPECT_EQ(agenda["options"][1]["name"], "--calendar-folder");
    EXPECT_EQ(agenda["options"][1]["value"], "DIR");
    EXPECT_EQ(agenda["watches"], true);
}

}  // namespace
}  // namespace pellucor::kit
