/*
 * Checks the link keys, the lookup of a command from link parameters, and the text of the Terminal
 * script. The lookup needs a valid key of our own, the same key in the parameters, and an id found
 * in the list.
 */
#include "kit/dev/shell/shell_command_link.h"

#include <gtest/gtest.h>

#include "kit/dev/shell/shell_command_terminal.h"

namespace pellucor::kit {
namespace {

TEST(ShellCommandLinkTest, Keys) {
    for (int i = 0; i < 20; ++i) {
        auto key = ShellCommandLink::makeKey();
        ASSERT_TRUE(key);
        EXPECT_EQ(key->size(), 43u);
        EXPECT_TRUE(ShellCommandLink::isValidKey(*key));
        EXPECT_EQ(key->find_first_of("+/="), std::string::npos);
    }
    const std::string valid(43, 'a');
    EXPECT_FALSE(ShellCommandLink::isValidKey(std::string(42, 'a')));
    // Each one replaces the 43rd character, so the length is still enough and only the character
    // can cause the refusal.
    for (const char* bad : {"+", "/", "=", " ", "\xC3\xA9"})
        EXPECT_FALSE(ShellCommandLink::isValidKey(valid.substr(0, 42) + bad)) << bad;
    // 48 characters pass, so 43 is a minimum and not an exact length.
    EXPECT_TRUE(ShellCommandLink::isValidKey(valid + "-_09Z"));
    // Two empty keys match, so a match alone doesn't show that a key is valid.
    EXPECT_TRUE(ShellCommandLink::keysMatch("", ""));
    EXPECT_FALSE(ShellCommandLink::keysMatch("abc", "ab"));
    EXPECT_FALSE(ShellCommandLink::keysMatch("abc", "abd"));
}

TEST(ShellCommandLinkTest, OnlyTheRightKeyResolves) {
    const std::string key = *ShellCommandLink::makeKey();
    ShellCommand first, twin, other;
    first.id = platform::UUID::random();
    first.name = "first";
    twin = first;
    twin.name = "twin";
    other.id = platform::UUID::random();
    // `other` stands in front and `twin` shares the id of `first`, so the lookup must go by id and
    // take the earliest match.
    const std::vector commands{other, first, twin};
    auto parameters = ShellCommandLink::parameters(first.id, key);
    EXPECT_EQ(parameters.size(), 2u);
    EXPECT_EQ(ShellCommandLink::command(parameters, key, commands), first);

    std::string changed = key;
    // Picks a letter that differs from the present one, whatever the random key holds.
    changed[5] = changed[5] == 'a' ? 'b' : 'a';
    // One wrong character at full length, one character too few, and one too many.
    for (const std::string& wrong : {changed, key.substr(0, 42), key + "a"})
        EXPECT_FALSE(ShellCommandLink::command(ShellCommandLink::parameters(first.id, wrong), key, commands));
    // No id, then one that isn't a UUID, then below a well-formed id that no command has.
    EXPECT_FALSE(ShellCommandLink::command({{"key", key}}, key, commands));
    EXPECT_FALSE(ShellCommandLink::command({{"key", key}, {"id", "nope"}}, key, commands));
    EXPECT_FALSE(ShellCommandLink::command(ShellCommandLink::parameters(platform::UUID::random(), key), key, commands));
    // The application's own key must be a valid one.
    EXPECT_FALSE(ShellCommandLink::command(ShellCommandLink::parameters(first.id, "short"), "short", commands));
}

TEST(ShellCommandTerminalTest, QuotingAndScript) {
    EXPECT_EQ(ShellCommandTerminal::quoted("it's"), "'it'\\''s'");
    // Four characters, two outer quotes, and three more because one quote becomes four characters:
    // 9.
    EXPECT_EQ(ShellCommandTerminal::quoted("it's").size(), 9u);
    ShellCommand command;
    command.name = "  ";
    command.folder = "/srv/my app";
    command.command = "  make\nmake test";
    EXPECT_EQ(ShellCommandTerminal::script(command),
              "#!/bin/zsh -il\n# Untitled, from Pellucor Kestrin\ncd -- '/srv/my app' || exit 1\n  make\nmake test\n");
    command.name = "two\nlines";
    EXPECT_NE(ShellCommandTerminal::script(command).find("# two lines, from"), std::string::npos);
}

}  // namespace
}  // namespace pellucor::kit
