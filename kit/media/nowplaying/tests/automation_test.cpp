/*
 * Checks how script text is guarded and quoted, how a run's outcome becomes a value, and how
 * permission answers are read. The simulated host records the argument list of its runs, so the
 * command line itself can be compared. One test starts real children through the process host
 * instead. Throughout, an empty string means success without output, and none means failure.
 */
#include "kit/media/nowplaying/automation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/foundation/tests/temporary_folder.h"
#include "platform/scripting/simulated_script_host.h"

namespace pellucor::kit {
namespace {

TEST(ScriptTest, GuardedTextIsSevenLinesWithTheBodyFourth) {
    auto script = Script::guarded("com.apple.Music", 2, "playpause");
    ASSERT_TRUE(script);
    EXPECT_EQ(*script,
              "if application id \"com.apple.Music\" is running then\n"
              "    with timeout of 2 seconds\n"
              "        tell application id \"com.apple.Music\"\n"
              "            playpause\n"
              "        end tell\n"
              "    end timeout\n"
              "end if");
}

TEST(ScriptTest, AnIdentifierThatCouldLeaveTheStringMakesNoScript) {
    // The list covers a closing quote, a space, nothing at all, a line break, a backslash and a
    // letter outside ASCII.
    for (const char* identifier : {"a\" then do shell script \"x", "a b", "", "a\nb", "a\\b", "é"})
        EXPECT_EQ(Script::guarded(identifier, 2, "play"), std::nullopt) << identifier;
    EXPECT_TRUE(Script::guarded("com.example-app.Player2", 2, "play"));
}

TEST(ScriptTest, QuotingDoublesBackslashesBeforeEscapingQuotes) {
    // The input is a, backslash, quote, b. Escaping the quote first would have its new backslash
    // doubled too, leaving four backslashes and a quote that ends the string.
    EXPECT_EQ(Script::quoted("a\\\"b"), "\"a\\\\\\\"b\"");
    EXPECT_EQ(Script::quoted("||"), "\"||\"");
}

TEST(AutomationTest, OutputIsTrimmedEmptyIsNoFailureAndErrorsAreNone) {
    platform::SimulatedScriptHost host;
    host.setPlayer({.bundleIdentifier = "com.apple.Music"});
    EXPECT_EQ(Automation::runNow(host, *Script::guarded("com.apple.Music", 2, "play"), false), "");
    EXPECT_EQ(Automation::runNow(host, "not a script", false), std::nullopt);
    // The last argument of runNow picks JavaScript, which adds "-l JavaScript" to the command
    // line.
    host.setSystemState({{"title", "x"}});
    EXPECT_EQ(Automation::runNow(host, "MRNowPlayingRequest", true), R"({"title":"x"})");
    EXPECT_EQ(host.runs().back(),
              (std::vector<std::string>{"/usr/bin/osascript", "-l", "JavaScript", "-e", "MRNowPlayingRequest"}));
    host.setUnavailable(true);
    EXPECT_EQ(Automation::runNow(host, "MRNowPlayingRequest", true), std::nullopt);
}

TEST(AutomationTest, TheProcessHostReadsARealChildToItsEnd) {
    platform::testing::TemporaryFolder folder;
    const std::string runner = folder / "runner";
    FILE* file = std::fopen(runner.c_str(), "w");
    // The runner prints its second argument, the one after "-e", with two spaces before and two
    // line breaks after, and exits with 1 for "fail".
    std::fputs("#!/bin/sh\nprintf '  %s\\n\\n' \"$2\"\n[ \"$2\" = fail ] && exit 1\nexit 0\n", file);
    std::fclose(file);
    ::chmod(runner.c_str(), 0755);
    platform::ProcessScriptHost host;
    auto run = host.run({runner, "-e", "a b"});
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->status.succeeded());
    // The host hands back raw output, spaces and line breaks included; "a b" arrived as one
    // argument.
    EXPECT_EQ(run->output, "  a b\n\n");
    // A child that fails still gives a run with its status, while a program that can't be started
    // gives none.
    EXPECT_FALSE(host.run({runner, "-e", "fail"})->status.succeeded());
    EXPECT_FALSE(host.run({folder / "missing", "-e", "x"}));
}

TEST(AutomationTest, PermissionMapsTheStoresAnswers) {
    platform::SimulatedScriptHost host;
    host.setPlayer({.bundleIdentifier = "a", .automationStatus = 0});
    host.setPlayer({.bundleIdentifier = "b", .automationStatus = -1743});
    host.setPlayer({.bundleIdentifier = "c", .automationStatus = -1744});
    // Three outcomes: 0 is true, -1743 is false, and -1744 is none, as is a player the host
    // doesn't know.
    EXPECT_EQ(Automation::permission(host, "a"), true);
    EXPECT_EQ(Automation::permission(host, "b"), false);
    EXPECT_EQ(Automation::permission(host, "c"), std::nullopt);
    EXPECT_EQ(Automation::permission(host, "unknown"), std::nullopt);
}

}  // namespace
}  // namespace pellucor::kit
