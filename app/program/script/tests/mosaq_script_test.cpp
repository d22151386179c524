/*
 * Checks the script language at two levels. The plain tests call the readers directly (key
 * combinations, lines, durations, the command table) and compare results and error texts from
 * tables of cases. The tests on the program fixture write a script, run the real program in a
 * folder of its own and look for exact lines in its output, often by their distance from a
 * command's echo. Two more tests look at application bundles and at the licence notices beside the
 * program. Line numbers in expected errors come from a case's place in its script, so adding a
 * line to a script moves the numbers after it.
 */
#include "app/program/script/mosaq_script.h"
#include "mosaq_program_test_base.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/program/script/default_applications.h"
#include "app/program/script/key_combination.h"
#include "app/program/script/script_command.h"
#include "app/program/script/script_duration.h"
#include "app/program/script/script_line.h"
#include "platform/desktop/application_bundle.h"
#include "platform/desktop/hot_key_service.h"
#include "platform/desktop/window_list.h"
#include "platform/desktop/workspace.h"

namespace pellucor {
namespace {

// The text is split at each plus sign and every part but the last must name a modifier. So
// `⌃+⌥+left` reads, while `⌃⌥+left` does not, because its first part is two symbols run together.
// `ctrl++left` has an empty part and is refused as unknown. Two spellings of one modifier, as in
// `ctrl+opt+control+left`, count as naming it twice.
TEST(MosaqScriptTest, KeyCombinations) {
    const std::uint32_t ctrlOpt = platform::controlKey | platform::optionKey;
    // The key code and modifiers are compared only for cases without an error; the zeros in the
    // others are fillers.
    struct Case {
        const char* text;
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        const char* error;  // null when it reads
    };
    const Case cases[] = {
        {"ctrl+opt+left", 123, ctrlOpt, nullptr},
        {"Control+Option+Return", 36, ctrlOpt, nullptr},
        {"cmd+shift+f5", 96, platform::cmdKey | platform::shiftKey, nullptr},
        {"ctrl+opt+-", 27, ctrlOpt, nullptr},
        {"⌃⌥+left", 0, 0, "unknown key combination '⌃⌥+left'"},
        {"⌃+⌥+left", 123, ctrlOpt, nullptr},
        {"f20", 90, 0, nullptr},
        {"ctrl+ctrl+left", 0, 0, "'ctrl+ctrl+left' names a modifier twice"},
        {"ctrl+opt+control+left", 0, 0, "'ctrl+opt+control+left' names a modifier twice"},
        {"ctrl+opt", 0, 0, "'ctrl+opt' has no key"},
        {"ctrl+opt+left+right", 0, 0, "'ctrl+opt+left+right' goes on after its key"},
        {"left+ctrl", 0, 0, "'left+ctrl' goes on after its key"},
        {"ctrl++left", 0, 0, "unknown key combination 'ctrl++left'"},
        {"ctrl+", 0, 0, "unknown key combination 'ctrl+'"},
        {"hyper+left", 0, 0, "unknown key combination 'hyper+left'"},
        {"", 0, 0, "unknown key combination ''"},
    };
    for (const auto& c : cases) {
        auto parsed = KeyCombination::parse(c.text);
        if (c.error) {
            ASSERT_FALSE(parsed) << c.text;
            EXPECT_EQ(parsed.error(), c.error);
        } else {
            // The streamed error is evaluated only if the assertion fails, so it isn't asked of a
            // combination that was read.
            ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
            EXPECT_EQ(parsed->keyCode, c.keyCode) << c.text;
            EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
        }
    }
}

// A pointer command's modifiers take every name a key combination takes.
TEST(MosaqScriptTest, ModifierNamesAreTheSameForKeysAndThePointer) {
    using Event = platform::DesktopEvent;
    // Each name goes through both readers, alone and in front of `+left`, and must give the same
    // modifier bits. A name added to one reader but not the other would fail here once it is
    // listed.
    for (const char* name :
         {"ctrl", "Control", "⌃", "opt", "option", "alt", "⌥", "shift", "⇧", "cmd", "command", "⌘"}) {
        auto alone = KeyCombination::parseModifiers(name);
        auto combination = KeyCombination::parse(std::string(name) + "+left");
        ASSERT_TRUE(alone) << name << ": " << alone.error();
        ASSERT_TRUE(combination) << name;
        EXPECT_EQ(*alone, combination->modifiers) << name;
    }
    // The readers give the modifier mask that hot keys use, while pointer events carry flags of
    // another kind; eventFlags turns the first into the second.
    auto both = KeyCombination::parseModifiers("⌃+⌥");
    ASSERT_TRUE(both);
    EXPECT_EQ(KeyCombination::eventFlags(*both), Event::controlFlag | Event::optionFlag);
    EXPECT_EQ(KeyCombination::eventFlags(platform::cmdKey | platform::shiftKey), Event::commandFlag | Event::shiftFlag);
    // The message quotes the second spelling, the one that repeats: `⌃+ctrl` complains of `ctrl`.
    // A plus at the end leaves an empty name, which is refused as not being a modifier.
    EXPECT_EQ(KeyCombination::parseModifiers("⌃+ctrl").error(), "'ctrl' is named twice");
    EXPECT_EQ(KeyCombination::parseModifiers("ctrl+").error(), "'' is not a modifier key (ctrl, opt, shift, cmd)");
}

// The text kept for the echo loses the outer blanks and the comment, but keeps its quotes and
// inner spacing: the two spaces before `now` survive. The words lose their quotes, and `""` still
// counts as a word. A hash ends the text even in the middle of a word, so `lock#now` reads as
// `lock`. What stands in a comment is not examined, neither a stray quote nor bytes that are not
// UTF-8.
TEST(MosaqScriptTest, LinesReadIntoWordsWithCommentsOnlyOutsideQuotes) {
    using Words = std::vector<std::string>;
    struct Case {
        std::string line;
        std::string text;  // as echoed
        Words words;
        const char* error = nullptr;
    };
    const Case cases[] = {
        {R"(connect "Studio Display"  now)", R"(connect "Studio Display"  now)", {"connect", "Studio Display", "now"}},
        {R"(connect "Display #2")", R"(connect "Display #2")", {"connect", "Display #2"}},
        {R"(  connect "Display #2"   # the second one)", R"(connect "Display #2")", {"connect", "Display #2"}},
        {"lock#now", "lock", {"lock"}},
        {"\tlock \r", "lock", {"lock"}},
        {R"(layout "" on 1)", R"(layout "" on 1)", {"layout", "", "on", "1"}},
        {"   # a comment \"with a quote", "", {}},
        {"", "", {}},
        {R"(connect "Studio)", "", {}, "unclosed quote"},
        {R"(connect "a # b)", "", {}, "unclosed quote"},
        {"layout \"Desk\xff\" on 1", "", {}, "not UTF-8 text"},
        {"layout Caf\u00e9 on 1 # \xff in a comment is no text",
         "layout Caf\u00e9 on 1",
         {"layout", "Caf\u00e9", "on", "1"}},
    };
    for (const auto& c : cases) {
        auto read = ScriptLine::read(c.line);
        if (c.error) {
            ASSERT_FALSE(read) << c.line;
            EXPECT_EQ(read.error(), c.error) << c.line;
            // A refused line has no text or words to compare.
            continue;
        }
        ASSERT_TRUE(read) << c.line << ": " << read.error();
        EXPECT_EQ(read->text, c.text) << c.line;
        EXPECT_EQ(read->words, c.words) << c.line;
    }
}

// A number without a unit is in seconds, and `ms` divides by a thousand, so `300ms` is 0.3. The
// refused texts include some that a plain number reader would accept or half accept: `nan`, `inf`,
// `1.2.3` with its leftover, and `1e400`, which is more than a double can hold.
TEST(MosaqScriptTest, Durations) {
    EXPECT_EQ(parseDuration("1.5"), 1.5);
    EXPECT_EQ(parseDuration("2s"), 2.0);
    EXPECT_EQ(parseDuration("300ms"), 0.3);
    for (const char* bad : {"", "s", "-1", "1e400", "nan", "inf", "1.2.3", ".", "soon"})
        EXPECT_FALSE(parseDuration(bad)) << bad;
}

// Adding a command is one entry: each has a name, a help line and a usage
// its argument count can meet.
TEST(MosaqScriptTest, EveryCommandIsOneWholeEntry) {
    std::set<std::string_view> names;
    for (const auto& command : scriptCommands()) {
        // insert reports false for a name that is in the set already, which is how a duplicate
        // entry shows.
        EXPECT_TRUE(names.insert(command.name).second) << command.name << " twice";
        EXPECT_FALSE(command.help.empty()) << command.name;
        EXPECT_NE(command.handler, nullptr) << command.name;
        EXPECT_LE(command.arguments.minimum, command.arguments.maximum) << command.name;
        // A usage text is there exactly when the command can take an argument, so neither can be
        // changed without the other.
        EXPECT_EQ(command.usage.empty(), command.arguments.maximum == 0) << command.name;
        // The addresses are compared, so the lookup has to return the table's own entry and not a
        // copy. The loop must take each command by reference for the same reason.
        EXPECT_EQ(findScriptCommand(asciiLowercased(command.name)), &command);
    }
    EXPECT_EQ(findScriptCommand("LOCK"), findScriptCommand("lock"));
    EXPECT_EQ(findScriptCommand("explode"), nullptr);
}

// A command with subcommands parses and lists them from one table: `help`
// shows each word with what it takes, and each word shown parses, in any
// case, with as few and as many words after it as it takes.
TEST(MosaqScriptTest, SubcommandsAreListedFromTheTableThatParsesThem) {
    // These are the help lines as put together from the subcommand tables, with ` | ` between the
    // words. Brackets around the whole list, as for `welcome`, belong to a command that also runs
    // with no word after it.
    const std::pair<std::string_view, std::string_view> listed[] = {
        {"set", "  set gap N | animates on|off | repeat MODE"},
        {"mouse", "  mouse down X,Y [right] [with MODS] | move X,Y | up"},
        {"update", "  update check|scheduled|attend|install|status | feed VERSION/BUILD… | running VERSION/BUILD"},
        {"relaunch", "  relaunch [log | linger SECONDS]"},
        {"welcome", "  welcome [begin|next|back|finish]"},
        {"save", "  save layout NAME [DISPLAY [restores]]"},
        {"restore", "  restore layout NAME"},
    };
    const std::string help = scriptHelp();
    const auto uppercased = [](std::string_view text) {
        std::string upper(text);
        // toupper is undefined for negative values, which a plain char can have for bytes outside
        // ASCII, hence the cast.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper;
    };
    for (const auto& [name, line] : listed) {
        const ScriptCommand* command = findScriptCommand(name);
        ASSERT_NE(command, nullptr) << name;
        EXPECT_FALSE(command->subcommands.empty()) << name;
        // One character more than the line is compared, so that the line break is included and a
        // help line that goes on longer fails.
        EXPECT_EQ(scriptHelp(*command).substr(0, line.size() + 1), std::string(line) + "\n");
        EXPECT_NE(help.find(std::string(line) + "\n"), std::string::npos) << name;
    }

    for (const auto& command : scriptCommands()) {
        for (const auto& subcommand : command.subcommands) {
            const std::string shown =
                std::string(subcommand.name) + (subcommand.usage.empty() ? "" : " " + std::string(subcommand.usage));
            EXPECT_NE(scriptHelp(command).find(shown), std::string::npos) << command.name << " " << shown;
            // Builds the shortest call the subcommand takes. For `linger` with its one argument
            // that is `LINGER x`; an entry without a name stands for the bare command and adds no
            // word. The `x` needs no meaning, since choosing a subcommand goes by its name and the
            // number of words.
            ScriptCommand::Arguments words;
            if (!subcommand.name.empty()) words.push_back(uppercased(subcommand.name));
            const std::size_t word = words.size();
            words.resize(word + subcommand.arguments.minimum, "x");
            EXPECT_EQ(command.subcommandFor(words), &subcommand) << command.name << " " << shown;
            // The command's own count includes the subcommand's word, while the subcommand's count
            // starts after it. With `linger` the command must therefore admit two words. If its
            // range were narrower, a call listed in the help would be refused.
            EXPECT_TRUE(command.arguments.admits(words.size())) << command.name << " " << shown;
            // A subcommand without an upper bound has no longest call to try.
            if (subcommand.arguments.maximum != ArgumentCount::unbounded) {
                EXPECT_TRUE(command.arguments.admits(word + subcommand.arguments.maximum))
                    << command.name << " " << shown;
            }
        }
    }
    // An unknown word names none; only a command that stands alone runs bare.
    EXPECT_EQ(findScriptCommand("mouse")->subcommandFor({"fly"}), nullptr);
    EXPECT_EQ(findScriptCommand("mouse")->subcommandFor({}), nullptr);
    EXPECT_NE(findScriptCommand("welcome")->subcommandFor({}), nullptr);
    // An empty word is not the same as no word: `welcome` runs bare, but `welcome ""` names a
    // subcommand that doesn't exist.
    EXPECT_EQ(findScriptCommand("welcome")->subcommandFor({""}), nullptr);
}

// Runs the demonstration script as it is shipped and follows it from start to end. The
// expectations are tied to its commands and to what each one prints, so a command added to the
// demonstration can shift the distances and counts used here.
TEST_F(MosaqProgramTest, TheDemonstrationShowsTheCoreAtWork) {
    std::ifstream demo(PELLUCOR_DEMO);
    std::stringstream text;
    text << demo.rdbuf();
    auto lines = run(text.str());
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "engine: start: 2 displays, accessibility true, hot keys wanted");
    EXPECT_EQ(lines[1], "engine: listening");
    EXPECT_EQ(lines[2], "engine: hot keys: 23 registered");

    // The press moves Mail's window; a tenth of a second in it is on its way.
    auto press = indexOf(lines, "> press ctrl+opt+left");
    // indexOf gives the number of lines when it finds nothing, so this one check covers both a
    // missing echo and an output that ends too early for the lines read next.
    ASSERT_LT(press + 2, lines.size());
    EXPECT_EQ(lines[press + 1], "engine: connected to Mail (501)");
    EXPECT_EQ(lines[press + 2], "engine: leftHalf \u2192 leftHalf (Left half) on Mail 100 via shortcut");
    auto first = indexOf(lines, "> wait 0.1");
    ASSERT_LT(first + 3, lines.size());
    // rfind with position 0 tests only the start of the line. Mail's line stands three below the
    // echo of the wait, and its frame must be neither the starting one nor the final one, which
    // shows that the window is still moving.
    EXPECT_EQ(lines[first + 3].rfind("  Mail \"Inbox\" ", 0), 0u);
    EXPECT_NE(lines[first + 3], "  Mail \"Inbox\" 80,260 760\u00D7560");
    EXPECT_NE(lines[first + 3], "  Mail \"Inbox\" 0,0 756\u00D7944");
    // Settled at the left half of the built-in display.
    EXPECT_EQ(lines[indexOf(lines, "> wait 0.5") + 3], "  Mail \"Inbox\" 0,0 756\u00D7944");
    // Three presses of the first third cycle its size; restore goes back.
    EXPECT_EQ(count(lines, "engine: firstThird \u2192 firstThird (Left third) on Mail 100 via shortcut"), 1u);
    EXPECT_EQ(count(lines, "engine: firstThird \u2192 firstThird (Centre third) on Mail 100 via shortcut"), 1u);
    EXPECT_EQ(count(lines, "engine: nextDisplay \u2192 nextDisplay (Next display) on Mail 100 via shortcut"), 1u);
    EXPECT_EQ(count(lines, "engine: restore \u2192 restore (Restore) on Mail 100 via shortcut"), 1u);
    // The frame before the presses can be listed more than once, so this asks for at least one
    // such line where the others ask for an exact number.
    EXPECT_GE(count(lines, "  Mail \"Inbox\" 80,260 760\u00D7560"), 1u);
    EXPECT_EQ(count(lines, "engine: 102 keeps a minimum of 480\u00D70"), 1u);
    EXPECT_EQ(count(lines, "engine: maximize: Notes's window left alone (notStandard)"), 1u);

    auto lock = indexOf(lines, "> lock");
    EXPECT_EQ(lines[lock + 1], "engine: paused: locked");
    // The second lock changes nothing; sleeping pauses as the lock does.
    EXPECT_EQ(count(lines, "engine: paused: locked"), 2u);
    EXPECT_EQ(count(lines, "engine: paused: noAccessibility"), 1u);
    EXPECT_EQ(count(lines, "engine: hot keys: 22 registered, taken by another app: center") >= 1, true);
    // A saved layout brings the windows it found back where they stood.
    EXPECT_EQ(count(lines, "layout Work: 4 windows on Built-in Retina Display"), 1u);
    EXPECT_EQ(count(lines, "engine: layout: Work (asked) on screen 1: 4 of 4 windows"), 1u);
    // The search for the wait starts at the restored layout, so an earlier wait of the same length
    // cannot be taken for it.
    const auto back = indexOf(lines, "engine: layout: Work (asked) on screen 1: 4 of 4 windows");
    // Mail from full screen, half-way a tenth of a second in, then home.
    const auto home = std::find(lines.begin() + static_cast<std::ptrdiff_t>(back), lines.end(), "> wait 0.6");
    ASSERT_LT(home + 3, lines.end());
    EXPECT_EQ(*(home + 3), "  Mail \"Inbox\" 80,260 760\u00D7560");
    // Notes' palette, hidden while Notes is inactive, is listed last.
    const std::string& midway = *(home - 7);
    EXPECT_EQ(midway.rfind("  Mail \"Inbox\" ", 0), 0u);
    EXPECT_NE(midway, "  Mail \"Inbox\" 0,0 1512\u00D7944");
    EXPECT_NE(midway, *(home + 3));
    EXPECT_EQ(count(lines, "engine: layout \u2192 layout (Desk) on Terminal 103 via layout"), 1u);
    EXPECT_EQ(count(lines, "engine: layout: Desk (display connected) on screen 2: 2 of 2 windows"), 1u);
    // The burst of three changes settles into one.
    auto burst = indexOf(lines, "> disconnect \"Studio Display\"");
    auto settled = indexOf(lines, "engine: displays: [\"Built-in Retina Display\"]");
    EXPECT_LT(burst, settled);
    // The list of displays is reported right after the wait's echo, so the changes were held back
    // until the wait let time pass.
    EXPECT_EQ(lines[settled - 1], "> wait 0.3");
    // The demonstration also shows how a bad line is reported.
    int explode = 0;
    // The number of the bad line is counted in the demonstration itself, from 1 as the program
    // counts, so adding lines above it does not break this expectation.
    std::istringstream demoLines(text.str());
    std::string line;
    for (int n = 1; std::getline(demoLines, line); ++n)
        if (line.rfind("explode", 0) == 0) explode = n;
    ASSERT_GT(explode, 0);
    EXPECT_EQ(count(lines, "mosaq: line " + std::to_string(explode) + ": unknown command 'explode'"), 1u);
    // The state is asked for after the lock, so its heading must come later than the echo of the
    // lock.
    auto paused = indexOf(lines, "state: Paused while the screen is locked");
    EXPECT_LT(lock, paused);
    EXPECT_EQ(lines[paused + 1], "  enabled yes, accessibility yes, locked yes, Stage Manager no");
    // A title-bar drag into the top-left corner snaps there; dragged away
    // the window takes its size from before; then it is moved and resized
    // from anywhere, the bottom-right corner staying put.
    EXPECT_EQ(count(lines, "engine: topLeft \u2192 topLeft (Top left) on Mail 100 via drag"), 1u);
    EXPECT_EQ(count(lines, "engine: unsnap 100 to its size from before, 760\u00D7560"), 1u);
    EXPECT_EQ(count(lines, "engine: anywhere: move 100 let go at 700,482"), 1u);
    EXPECT_EQ(count(lines, "engine: anywhere: resize 100 let go at 300,182"), 1u);
    // Where the unsnap write lands among the drag's steps is the connection
    // thread's timing; the size the resize gives is not.
    const auto resized = lines[indexOf(lines, "engine: anywhere: resize 100 let go at 300,182") + 3];
    EXPECT_EQ(resized.rfind("  Mail \"Inbox\" ", 0), 0u);
    // The size is 760×560 with 100 points more each way. The space in front keeps the match from
    // starting in the middle of a longer number such as 1860.
    EXPECT_NE(resized.find(" 860\u00D7660"), std::string::npos);
    EXPECT_EQ(count(lines, "picture saved to drag-preview.png"), 1u);
    // The size picker opens twice on Mail's window: Return places it on the
    // cells chosen with the keys, a click elsewhere cancels.
    EXPECT_EQ(count(lines, "engine: size picker: open on Mail 100, screen 1, grid 6 \u00D7 4"), 2u);
    const auto placed = indexOf(lines, "> key return");
    ASSERT_LT(placed + 1, lines.size());
    // Only the end of the line is checked, so the test does not fix which name the chosen cells
    // are given.
    EXPECT_TRUE(lines[placed + 1].ends_with(" on Mail 100 via picker")) << lines[placed + 1];
    EXPECT_EQ(lines[indexOf(lines, "> click 10,900") + 1], "engine: size picker: cancelled");
    EXPECT_TRUE(std::filesystem::exists(folder + "/picker.png"));
    // The pages' menus pick the left edge's area and an app to ignore; a layout
    // saved from its page is renamed there, and its delete asks in a sheet.
    const auto area = indexOf(lines, "> click 1031,502");
    ASSERT_LT(area + 1, lines.size());
    EXPECT_EQ(lines[area + 1], "engine: preferences: snapAreas");
    // Return was also pressed earlier for the size picker, so the search starts at the click on
    // the area's menu. From the top it would find that first press.
    EXPECT_EQ(lines[indexOf(lines, "> key return", area) + 1], "engine: preferences: ignoredApps");
    EXPECT_EQ(count(lines,
                    "  alert: Delete \u201CWriting desk\u201D? Your windows stay where they are. Only the "
                    "saved layout goes."),
              1u);
    const auto asked = indexOf(lines, "> answer 2");
    ASSERT_LT(asked + 2, lines.size());
    EXPECT_EQ(lines[asked + 2].rfind("settings: Layouts \u203A ", 0), 0u) << lines[asked + 2];  // still there
    // The picture lands beside the script, where the program was started.
    EXPECT_EQ(count(lines, "picture saved to screen.png"), 1u);
    EXPECT_TRUE(std::filesystem::exists(folder + "/screen.png"));
    // The engine's stop must be the last line, so the program shut down in order and printed
    // nothing after it.
    EXPECT_EQ(lines.back(), "engine: stop");
}

// The world's applications are found as installed ones: by name and with an icon of their own.
TEST(MosaqWorld, ItsApplicationsHaveBundles) {
    // The desktop is shared by the whole test process. It is reset here to start from a known
    // state and again at the end, so the bundles installed below do not stay for other tests.
    auto& desktop = platform::Desktop::reset();
    // The process number in the name keeps test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("mosaq-bundles-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(installDefaultBundles(desktop, folder.string()));
    for (const char* identifier : {"com.example.mail", "com.example.metronome"}) {
        const auto url = platform::Workspace::shared().urlForApplication(identifier);
        ASSERT_TRUE(url) << identifier;
        // Follows the way an application is found: identifier to file URL, URL to path, path to
        // bundle. A URL that gives no path becomes an empty one, and the assertion below then
        // judges what opening it returned.
        const auto bundle = platform::ApplicationBundle::open(platform::pathFromFileURL(*url).value_or(""));
        ASSERT_TRUE(bundle) << identifier;
        EXPECT_EQ(bundle->bundleIdentifier(), identifier);
        ASSERT_TRUE(bundle->infoValue("CFBundleName"));
        EXPECT_FALSE(platform::iconForFile(bundle->path()).isGeneric());
    }
    std::filesystem::remove_all(folder);
    platform::Desktop::reset();
}

// Returns what the command writes to its standard output, or an empty string if it can't be
// started. The exit status is dropped, so callers have to judge by the text.
std::string commandOutput(const std::string& command) {
    std::string all;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            all.append(buffer, n);
        pclose(pipe);
    }
    return all;
}

// Reads the bytes unchanged, because the notices are compared whole. A file that can't be opened
// gives an empty string, which the caller checks for.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The build puts in the bundle beside the program the licence text of every
// library the program loads, as the package that installed the library has
// it, and those of what is compiled in from headers; nothing else.
TEST(MosaqBundle, HoldsTheNoticeOfEveryLibraryItLoads) {
    // The shell returns 0 only when both tools are found; on a system without them the test is
    // skipped and does not fail.
    if (std::system("command -v ldd >/dev/null && command -v dpkg-query >/dev/null") != 0)
        GTEST_SKIP() << "ldd and dpkg-query find the libraries and their packages";
    const std::filesystem::path folder = std::filesystem::path(PELLUCOR_MOSAQ).parent_path() / "Pellucor Mosaq.app" /
                                         "Contents" / "Resources" / "Acknowledgements";
    // Notices by file name without `.txt`, so `librsvg.txt` is kept under `librsvg`.
    std::map<std::string, std::string> notices;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".txt") notices[entry.path().stem().string()] = fileText(entry.path());

    // The names of the notices that some library accounted for; the check after the loop looks for
    // any left over.
    std::set<std::string> matched;
    std::istringstream listing(commandOutput("ldd '" PELLUCOR_MOSAQ "'"));
    int libraries = 0;
    for (std::string line; std::getline(listing, line);) {
        std::smatch found;
        // Takes the path in front of the load address, as in `libz.so.1 => /lib/libz.so.1 (0x…)`.
        // Entries without a path, such as the one the kernel supplies, do not match and are passed
        // over.
        if (!std::regex_search(line, found, std::regex("(/[^ ]+) \\(0x"))) continue;
        const std::string library = found[1];
        ++libraries;
        // Registered under /lib or /usr/lib, by its link or its own name.
        const std::string real = std::filesystem::canonical(library).string();
        std::string package;
        // The package database knows a file by the path it was packaged with, which need not be
        // the one the loader reports. The last spelling cuts off the first four characters,
        // turning `/usr/lib/x.so` into `/lib/x.so`. The first path with an owner ends the search.
        for (const std::string& path : {library, real, "/usr" + library, "/usr" + real, real.substr(4)}) {
            const std::string owners = commandOutput("dpkg-query -S '" + path + "' 2>/dev/null");
            // An answer looks like `zlib1g:amd64: /lib/…`, and the text before the first colon is
            // the package's name.
            if (!owners.empty() && owners.find(": ") != std::string::npos) {
                package = owners.substr(0, owners.find_first_of(":"));
                break;
            }
        }
        ASSERT_FALSE(package.empty()) << library;
        const std::string text = fileText("/usr/share/doc/" + package + "/copyright");
        ASSERT_FALSE(text.empty()) << package;
        // The whole text is compared and not the name, so a notice may be called something other
        // than its package. Several libraries can match the same notice.
        const auto notice =
            std::find_if(notices.begin(), notices.end(), [&](const auto& n) { return n.second == text; });
        EXPECT_NE(notice, notices.end()) << "no notice for " << library << " of " << package;
        if (notice != notices.end()) matched.insert(notice->first);
    }
    // If the listing's form changed and no line matched, the loop would check nothing and pass;
    // this lower limit catches that.
    EXPECT_GT(libraries, 10);
    EXPECT_TRUE(notices.contains("librsvg"));
    // The check in the other direction: a notice that no loaded library accounted for fails,
    // except the one for code compiled in from headers, which the listing cannot show.
    for (const auto& [name, text] : notices)
        EXPECT_TRUE(matched.contains(name) || name == PELLUCOR_HEADER_ONLY_NOTICES) << name << " is loaded by nothing";
    EXPECT_NE(notices[PELLUCOR_HEADER_ONLY_NOTICES].find("opyright"), std::string::npos);
}

// A layout of one window says so.
TEST_F(MosaqProgramTest, ALayoutOfOneWindowSaysWindow) {
    // Metronome's window on to the Studio Display, then to Solo.
    auto lines =
        run("welcome finish\nwait 1\nconnect Solo\nwait 0.3\nfront Metronome\n"
            "press ctrl+opt+cmd+right\nwait 1\npress ctrl+opt+cmd+right\nwait 1\nsave layout One Solo\nquit\n");
    EXPECT_EQ(count(lines, "layout One: 1 window on Solo"), 1u);
}

// Each command reads a layout's name trimmed, as the settings window stores
// it: saved again, it replaces the layout, and what is printed is its name.
TEST_F(MosaqProgramTest, ALayoutsNameIsTrimmedByEveryCommand) {
    auto lines =
        run("welcome finish\nwait 1\nsave layout \" Desk \"\nsave layout \" Desk \"\nsave layout \"Desk \"\n"
            "layout \" Desk\" on 1\nsave layout Desk\nrestore layout \" Desk \"\nquit\n");
    EXPECT_EQ(status, 0);
    // Four saves under three spellings, `" Desk "` twice, `"Desk "` and `Desk`, all print the
    // trimmed name.
    EXPECT_EQ(count(lines, "layout Desk: 3 windows on Built-in Retina Display"), 4u);
    EXPECT_EQ(count(lines, "engine: layout: Desk (asked) on screen 1: 3 of 3 windows"), 1u);
    std::ifstream stored(folder + "/Library/Preferences/app.ostermere.mosaq.plist", std::ios::binary);
    const std::string preferences{std::istreambuf_iterator<char>(stored), {}};
    // Counts the layouts stored under this name. Moving one character past each match lets the
    // next search go on from there, and a total of 1 shows that later saves replaced the first.
    std::size_t named = 0;
    for (std::size_t at = 0; (at = preferences.find("\"name\":\"Desk\"", at)) != std::string::npos; ++at)
        ++named;
    EXPECT_EQ(named, 1u);
    EXPECT_EQ(preferences.find("\"name\":\" Desk"), std::string::npos);
}

// A first run's welcome: where its window stands, and that it is minimised
// after a click on its yellow button.
TEST_F(MosaqProgramTest, TheWelcomeSaysWhenItsWindowIsMinimised) {
    // The click is 40 points in from the window's left edge (516 − 476) and 14 below its top (204
    // + 613 − 803), with y counted upwards. The wait gives the window time to be minimised before
    // it is asked about again.
    auto lines = run("wait 1\nwelcome\nclick 516,803\nwait 0.5\nwelcome\nquit\n");
    EXPECT_EQ(status, 0);
    // Whole lines are compared, so the line with `minimised` does not count here. The frame is the
    // same in both, since minimising leaves it as it was.
    EXPECT_EQ(count(lines, "  window 476,204 560\u00D7613, regular"), 1u);
    EXPECT_EQ(count(lines, "  window 476,204 560\u00D7613, minimised, regular"), 1u);
}

// A detail page's place prints with the title the page shows, its id in
// the parentheses.
TEST_F(MosaqProgramTest, SettingsPlacesPrintTheTitlesTheirPagesShow) {
    // The place `layouts/` has no id after its slash and opens the page of Desk, so the script
    // saves that layout before it opens any page. The place is printed back as it was given, with
    // nothing after the slash.
    const std::pair<const char*, const char*> places[] = {
        {"about/software", "About \u203A Open-source software"},
        {"snapAreas/landscape-top", "Snap Areas \u203A Top edge"},
        {"snapAreas/snapping", "Snap Areas \u203A Snap areas"},
        {"look/moves", "Look \u203A Moves"},
        {"apps/com.example.mail", "Apps \u203A Mail"},
        {"layouts/", "Layouts \u203A Desk"},
        {"shortcuts/centerHalf", "Shortcuts \u203A Centre half"},
        {"general/access", "General \u203A Accessibility"},
    };
    std::string script = "welcome finish\nwait 1\nsave layout Desk\n";
    for (const auto& [place, title] : places)
        script += std::string("open settings ") + place + "\n";
    auto lines = run(script + "quit\n");
    EXPECT_EQ(status, 0);
    for (const auto& [place, title] : places) {
        // Each place occurs once in the script, so its echo leads to the line printed for that
        // place alone.
        const std::size_t opened = indexOf(lines, std::string("> open settings ") + place);
        ASSERT_LT(opened + 1, lines.size()) << place;
        const std::string& line = lines[opened + 1];
        // Only the start is compared, because the line goes on after the parentheses with the
        // state of the window.
        EXPECT_EQ(line.rfind(std::string("settings: ") + title + " (" + place + ")", 0), 0u) << line;
    }
}

TEST_F(MosaqProgramTest, ASlowApplicationAnswersOnTheProgramsClockAndItsGlideEndsInTime) {
    auto lines = run("front Archive\npress ctrl+opt+left\nwait 0.1\nwindows\nwait 1\nwindows\n");
    EXPECT_EQ(status, 0);
    // Reading its front window takes a fifth of a second of program time:
    // a tenth in, nothing has moved.
    const auto later = indexOf(lines, "> wait 1");
    const auto moved = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.rfind("engine: leftHalf \u2192", 0) == 0; });
    ASSERT_NE(moved, lines.end());
    // The move is logged after the echo of the second wait, so it did not start during the first
    // tenth of a second.
    EXPECT_GT(static_cast<std::size_t>(moved - lines.begin()), later);
    // This is the listing taken before the move. The frame expected at the end is the left half of
    // the second display: that display begins at x 1512, where the built-in one ends, and half of
    // its 2560 points is 1280.
    EXPECT_EQ(count(lines, "  Archive \"Backups\" 2900,200 700\u00D7500"), 1u);
    // A second on, its glide and final write are done.
    EXPECT_EQ(count(lines, "  Archive \"Backups\" 1512,0 1280\u00D71415"), 1u);
}

TEST_F(MosaqProgramTest, BadLinesAreReportedAndTheScriptGoesOn) {
    // An empty error marks a line that is there to set up the ones after it.
    struct Case {
        std::string line;
        std::string error;
    };
    // The order matters. A case's place in the table is its line number in the script, and all
    // cases run in one program, so each meets the state left by those before it. Huge is connected
    // for the picture that is too large (16384 points at 2x are 32768 pixels, one more than the
    // limit) and then taken away. The displays are disconnected last, as the final case needs
    // none. Several values stand just past a limit: 31536001 seconds is a 365-day year plus one,
    // and 799x600 lacks one point.
    const Case cases[] = {
        {"press ctrl+banana", "unknown key combination 'ctrl+banana'"},
        {"press ctrl+ctrl+left", "'ctrl+ctrl+left' names a modifier twice"},
        {"wait soon", "not a duration: 'soon'"},
        {"wait 9300000000000000", "a wait is at most a year, not '9300000000000000'"},
        {"wait 31536001", "a wait is at most a year, not '31536001'"},
        {"connect", "usage: connect DISPLAY [WxH]"},
        {"connect Wall 100x100", "'100x100' is smaller than 800x600 points, the least the windows need"},
        {"connect Wall 799x600", "'799x600' is smaller than 800x600 points, the least the windows need"},
        {"connect Wall 800x599", "'800x599' is smaller than 800x600 points, the least the windows need"},
        {"connect Wall 99999999999999999999999x640",
         "'99999999999999999999999x640' is not a size a display has: each side up to 16384 points"},
        {"connect \"Studio Display\" 800x600", "display 'Studio Display' is connected already"},
        {"connect 0x0", "a display's name comes before its size"},
        {"connect Neg -5x100", "'-5x100' is not a display size: WxH in points, as 1920x1080"},
        {"connect Wall 1920x1080x2", "'1920x1080x2' is not a display size: WxH in points, as 1920x1080"},
        {"connect Wall \" 1920x1080\"", "' 1920x1080' is not a display size: WxH in points, as 1920x1080"},
        {"connect Wall 1e3x800", "'1e3x800' is not a display size: WxH in points, as 1920x1080"},
        {"connect Wall \u0661\u0669\u0662\u0660x\u0661\u0660\u0668\u0660",
         "'\u0661\u0669\u0662\u0660x\u0661\u0660\u0668\u0660' is not a display size: WxH in points, as 1920x1080"},
        {"connect Wall 1920 1080", "'1920 1080' is not a display size: WxH in points, as 1920x1080"},
        {"connect Wall 1920 x 1080", "'1920 x 1080' is not a display size: WxH in points, as 1920x1080"},
        {"connect Wall 1920 \u00D7 1080", "'1920 \u00D7 1080' is not a display size: WxH in points, as 1920x1080"},
        {"connect \"\"", "a display's name has 1 to 255 bytes"},
        {"connect \"   \"", "a display's name shows nothing"},
        {"connect \"\u200b\u00ad\"", "a display's name shows nothing"},
        {"connect R 2560x1440 extra", "'2560x1440' is not a display's last word: its size comes after its name"},
        {"connect " + std::string(256, 'W'), "a display's name has 1 to 255 bytes"},
        {"rename-app Nobody Somebody", "no application named 'Nobody'"},
        {"rename-app Mail \"\"", "an application's name has 1 to 255 bytes"},
        {"rename-app Mail \"\u200b\"", "an application's name shows nothing"},
        {"rename-app Mail \"\u2060 \u00ad\"", "an application's name shows nothing"},
        {"recreate Nobody", "no application named 'Nobody'"},
        {"lock now", "usage: lock"},
        {"front Nobody", "no application named 'Nobody'"},
        {"login-approval maybe", "usage: login-approval on|off"},
        {"approve-login", "no login item waits for approval"},
        {"picture a.png 3x", "unknown scale '3x': 1x or 2x"},
        {"picture a.png Nowhere", "no display 'Nowhere'"},
        {"layout Desk at 1", "usage: layout NAME on DISPLAY [restores]"},
        {"layout Desk on 1 always", "usage: layout NAME on DISPLAY [restores]"},
        {"layout \"Desk\xff\" on 1", "not UTF-8 text"},
        {"save the layout Desk", "usage: save layout NAME [DISPLAY [restores]]"},
        {"save layout Desk Nowhere", "no display named 'Nowhere'"},
        // A display is named, never numbered.
        {"save layout Desk 1", "no display named '1'"},
        {"disconnect 2", "no display named '2'"},
        {"restore layout Nowhere", "no layout named 'Nowhere'"},
        {"save layout \"   \"", "a layout's name shows nothing"},
        {"save layout \"\u200b\"", "a layout's name shows nothing"},
        {"layout \"\" on 1", "a layout's name shows nothing"},
        {"restore layout \" \"", "a layout's name shows nothing"},
        {"save layout " + std::string(256, 'D'), "a layout's name has 1 to 255 bytes"},
        {"connect \"Studio", "unclosed quote"},
        {"help fly", "unknown command 'fly'"},
        {"set gap 25", "a gap is 0 to 24 points, not '25'"},
        {"set animates maybe", "animates is on or off, not 'maybe'"},
        {"set repeat sometimes", "unknown repeat mode 'sometimes': cycleSizes, acrossDisplays, acrossAndCycle, off"},
        {"set speed 2", "unknown setting 'speed': gap, animates or repeat"},
        {"ignore Nobody", "no application named 'Nobody'"},
        {"todo maybe", "usage: todo on|off [APP]"},
        {"mouse up", "no mouse button is down"},
        {"mouse down 1,2,3", "'1,2,3' is not a point X,Y"},
        {"mouse down 1,nan", "'1,nan' is not a point X,Y"},
        {"mouse down 1,1 with ctrl+hyper", "'hyper' is not a modifier key (ctrl, opt, shift, cmd)"},
        {"mouse down 1,1 with ctrl+ctrl", "'ctrl' is named twice"},
        {"mouse down 1,1 with \u2303+\u2325+\u2303", "'\u2303' is named twice"},
        {"mouse fly 1,1", "usage: mouse down X,Y [right] [with MODS] | move X,Y | up"},
        {"drag 1,1 to 2,2 over 99", "'99' is not a duration up to a minute"},
        {"drag 1,1 from 2,2", "usage: drag X,Y to X,Y [right] [with MODS] [over SECONDS]"},
        {"click 1,x", "usage: click [menubar | X,Y [right]]"},
        {"click 1,2 left", "usage: click [menubar | X,Y [right]]"},
        {"key cmd+banana", "unknown key combination 'cmd+banana'"},
        {"hover here", "usage: hover X,Y"},
        {"answer 0", "an alert's button is 1 to 9, not '0'"},
        {"picture /nonexistent/a.png", "could not save a picture to '/nonexistent/a.png': the file cannot be written"},
        {"connect Huge 16384x9216", ""},
        {"picture big.png 2x Huge",
         "could not save a picture to 'big.png': too large to make: 32768\u00D718432 pixels, more than 32767 a side"},
        {"disconnect Huge", ""},
        {"disconnect \"Studio Display\"", ""},
        {"disconnect \"Built-in Retina Display\"", ""},
        {"picture a.png", "could not save a picture to 'a.png': no display is connected"},
    };
    std::string script;
    for (const auto& c : cases)
        script += c.line + "\n";
    // The first lock shows that the script still runs after all the errors, and the one after
    // `quit` shows that nothing more is read.
    auto lines = run(script + "lock\nquit\nlock\n");
    // Bad lines are reported but do not make the run fail.
    EXPECT_EQ(status, 0);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        if (!cases[i].error.empty()) {
            EXPECT_EQ(count(lines, "mosaq: line " + std::to_string(i + 1) + ": " + cases[i].error), 1u)
                << cases[i].line;
        }
    // The clock did not run off: the lock after the refused waits is heard.
    EXPECT_EQ(count(lines, "engine: paused: locked"), 1u);
    // Nothing runs after quit.
    EXPECT_EQ(count(lines, "> lock"), 1u);
}

// A subcommand given words it does not take gets its command's usage line;
// the words themselves read in any case.
TEST_F(MosaqProgramTest, SubcommandsTakeOnlyWhatTheirTableSays) {
    const std::string mouse = "usage: mouse down X,Y [right] [with MODS] | move X,Y | up";
    const std::string update =
        "usage: update check|scheduled|attend|install|status | feed VERSION/BUILD… | running VERSION/BUILD";
    const std::string relaunch = "usage: relaunch [log | linger SECONDS]";
    const std::string welcome = "usage: welcome [begin|next|back|finish]";
    // The words of one command share its whole usage line, whichever of them went wrong. Most
    // cases here have a wrong number of words or an unknown one. `relaunch linger 11` has the
    // right number, but its value is refused and gets the same answer.
    const std::pair<std::string, std::string> refused[] = {
        {"mouse up now", mouse},
        {"mouse move 1,1 right", mouse},
        {"mouse down", mouse},
        {"update running", update},
        {"update status now", update},
        {"update fly", update},
        {"relaunch linger", relaunch},
        {"relaunch linger 11", relaunch},
        {"relaunch log now", relaunch},
        {"welcome fly", welcome},
        {"welcome \"\"", welcome},
        {"set gap", "usage: set gap N | animates on|off | repeat MODE"},
        {"restore layouts Desk", "usage: restore layout NAME"},
        {"save layout", "usage: save layout NAME [DISPLAY [restores]]"},
    };
    std::string script;
    for (const auto& [line, error] : refused)
        script += line + "\n";
    // Four good lines in mixed case follow the refused ones. Each is checked below by what it
    // prints, or for the pointer move by the lack of an error.
    auto lines = run(script + "MOUSE Move 5,5\nWelcome\nUpdate STATUS\nSet GAP 8\n");
    EXPECT_EQ(status, 0);
    for (std::size_t i = 0; i < std::size(refused); ++i)
        EXPECT_EQ(count(lines, "mosaq: line " + std::to_string(i + 1) + ": " + refused[i].second), 1u)
            << refused[i].first;
    for (const auto& line : lines)
        EXPECT_NE(line.rfind("mosaq: line " + std::to_string(std::size(refused) + 1), 0), 0u) << line;
    EXPECT_EQ(count(lines, "welcome: closed"), 1u);
    // `update status now` was refused above, so one status line is left, the one from `Update
    // STATUS`.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("update status: ", 0) == 0; }),
              1);
    EXPECT_EQ(count(lines, "engine: preferences: behaviour"), 1u);
}

TEST_F(MosaqProgramTest, ThePanelOpensFromTheMenuBarAndItsCommandQQuits) {
    // The same key is pressed with the panel closed and with it open. Escape closes the panel in
    // between, so the second click opens it again; had it stayed open, that click would not test
    // opening.
    auto lines = run("key cmd+q\nclick menubar\nkey esc\nclick menubar\nkey cmd+q\nlock\n");
    EXPECT_EQ(status, 0);
    // Closed, the panel takes no keys; open, Command-Q ends the program.
    EXPECT_EQ(count(lines, "  (no window of ours takes keys)"), 1u);
    EXPECT_EQ(count(lines, "> lock"), 0u);
}

TEST_F(MosaqProgramTest, APlainClickElsewhereClosesThePanel) {
    auto lines = run("click menubar\nclick 700,400\nkey cmd+q\nlock\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count(lines, "  (no window of ours takes keys)"), 1u);
    // The counterpart of the test before: with the panel closed by the click, Command-Q reaches no
    // window, the program goes on and the lock's echo appears.
    EXPECT_EQ(count(lines, "> lock"), 1u);
}

TEST_F(MosaqProgramTest, ThePointerHoldsModifiersByTheirSymbolsToo) {
    // Covers two symbols together and a symbol mixed with a name, for a press as well as a drag.
    // The only demand is that no line is reported as an error.
    auto lines = run("mouse down 100,100 with \u2303+\u2325\nmouse up\ndrag 1,1 to 2,2 with \u2318+shift\n");
    EXPECT_EQ(status, 0);
    for (const auto& line : lines)
        EXPECT_NE(line.rfind("mosaq: line", 0), 0u) << line;
}

TEST_F(MosaqProgramTest, HelpListsEveryCommandOfTheTable) {
    auto lines = run("help\nhelp WAIT\nquit\n");
    EXPECT_EQ(status, 0);
    // The call, then its help on the next line, indented further.
    auto row = [&](const ScriptCommand& command) {
        const std::string call =
            "  " + std::string(command.name) + (command.usage.empty() ? "" : " " + std::string(command.usage));
        std::size_t found = 0;
        // A row counts only when the call and its help stand on neighbouring lines. Stopping one
        // line before the end keeps the look at the next line within the output.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == call && lines[i + 1] == "      " + std::string(command.help)) ++found;
        return found;
    };
    // `wait` is found twice, once in the full list and once from `help WAIT`, which also shows
    // that the name is read in any case.
    for (const auto& command : scriptCommands())
        EXPECT_EQ(row(command), command.name == "wait" ? 2u : 1u) << command.name;

    // `mosaq help` prints the same list and starts nothing.
    const auto listed = runPath("help");
    EXPECT_EQ(status, 0);
    // The script's output has other lines around the list, so the list is located by its first
    // line and compared as one run of lines. The assertion below makes sure that many lines are
    // left from there.
    const auto first = std::find(lines.begin(), lines.end(), listed.front());
    ASSERT_LE(listed.size(), static_cast<std::size_t>(lines.end() - first));
    EXPECT_EQ(listed, std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(listed.size())));
    // A heading, the commands, then how to start the program.
    EXPECT_EQ(listed.size(), 2 * scriptCommands().size() + 4);
    EXPECT_EQ(count(listed, "run as: mosaq [--built-in WxH] [-KEY VALUE]... [SCRIPT]"), 1u);

    // `mosaq help COMMAND` prints that command's lines alone.
    const auto one = runArguments("help wait");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(one, (std::vector<std::string>{"  wait SECONDS", "      advance the program's clock: 1.5, 2s or 300ms"}));
    EXPECT_EQ(runArguments("help fly"), std::vector<std::string>{"mosaq: unknown command 'fly'"});
    // On the command line an unknown command fails the run, whereas in a script it is reported and
    // the script goes on.
    EXPECT_NE(status, 0);
}

TEST_F(MosaqProgramTest, VersionsPrintAsReadAndOrderByNumbersThenLabels) {
    // The blanks and the leading `v` are dropped when a version is printed. Numbers are compared
    // by value, so 1.10 comes after 1.9, and the label parts `02` and `2` are equal. A version
    // with a label comes before the same one without.
    auto lines =
        run("version \" v1.2 \"\nversion 1.2-beta.02 1.2-beta.2\nversion 1.2-beta 1.2\n"
            "version 1.10 1.9\nversion 1..2\nquit\n");
    EXPECT_EQ(status, 0);
    for (const char* line :
         {"1.2", "1.2-beta.02 = 1.2-beta.2", "1.2-beta < 1.2", "1.10 > 1.9", "mosaq: line 5: not a version: '1..2'"})
        EXPECT_EQ(count(lines, line), 1u) << line;
}

TEST_F(MosaqProgramTest, NamesKeepTheirHashesAndControlsShowEscaped) {
    using namespace std::string_literals;
    // The `s` at the end makes the script a string of known length. As a plain literal it would
    // end at the zero byte in the second line, and the rest of the script would be lost.
    auto lines =
        run("connect \"Display #2\" # a third display\nfront \"No\x1b[31mbody\0x\"\nwait 0.3\nstate\n"
            "front ab\u202Ecd\nconnect \"Esc\x1b[31m\"\nwait 0.3\nopen settings\nsearch a\u009b31mRED\u0085b\n"
            "search \u05D3\u05D5\u05D0\u05E8\nfront x\u2028y\u2029z\nquit\n"s);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count(lines, R"(> connect "Display #2")"), 1u);
    // The third display stands to the right of the other two, at 1512 + 2560 = 4072. Its name
    // keeps the hash because it is quoted, while the comment after it is gone.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind(R"(    "Display #2" 4072,0 1920)", 0) == 0; }));
    EXPECT_EQ(count(lines, R"(> front "No\x1b[31mbody\x00x")"), 1u);
    EXPECT_EQ(count(lines, R"(mosaq: line 2: no application named 'No\x1b[31mbody\x00x')"), 1u);
    // A bidi control, which would reorder the line, shows by its code point.
    EXPECT_EQ(count(lines, R"(> front ab\u202ecd)"), 1u);
    EXPECT_EQ(count(lines, R"(mosaq: line 5: no application named 'ab\u202ecd')"), 1u);
    // A C1 control, which a terminal obeys as it does an escape, shows by
    // its code point too.
    EXPECT_EQ(count(lines, R"(> search a\u009b31mRED\u0085b)"), 1u);
    EXPECT_EQ(count(lines, R"(search: No page has “a\u009b31mRED\u0085b”)"), 1u);
    // Right-to-left letters print as they are, without the isolates the page
    // sets them apart with; a line or paragraph separator, which would break
    // the line, shows by its code point.
    EXPECT_EQ(count(lines, "search: No page has \u201C\u05D3\u05D5\u05D0\u05E8\u201D"), 1u);
    EXPECT_EQ(count(lines, R"(mosaq: line 11: no application named 'x\u2028y\u2029z')"), 1u);
    // The engine's log is escaped once, as the rest.
    EXPECT_EQ(
        count(lines, R"(engine: displays: ["Built-in Retina Display", "Studio Display", "Display #2", "Esc\x1b[31m"])"),
        1u);
    // Whatever printed a line, none of these characters may appear in it raw. The set of
    // characters is also a string with a length, so the zero byte belongs to it.
    for (const auto& line : lines) {
        EXPECT_EQ(line.find_first_of("\x1b\0"s), std::string::npos) << line;
        EXPECT_EQ(line.find("\u202E"), std::string::npos) << line;
        EXPECT_EQ(line.find("\u009B"), std::string::npos) << line;
        EXPECT_EQ(line.find("\u0085"), std::string::npos) << line;
    }
}

TEST_F(MosaqProgramTest, AScriptThatCannotBeReadRunsNothingAndFails) {
    const std::string folderScript = folder + "/folder.mosaq";
    const std::string lockedScript = folder + "/locked.mosaq";
    std::filesystem::create_directory(folderScript);
    std::ofstream(lockedScript) << "lock\n";
    ::chmod(lockedScript.c_str(), 0);
    std::vector<std::pair<std::string, std::string>> cases = {
        {folderScript, "it is a folder, not a script"},
        {folder + "/missing.mosaq", "No such file or directory"},
    };
    // Root can read a file whatever its permissions, so this case would not fail for root and is
    // added for other users only.
    if (::geteuid() != 0) cases.emplace_back(lockedScript, "Permission denied");
    for (const auto& [path, reason] : cases) {
        auto lines = runPath(path);
        EXPECT_NE(status, 0) << path;
        // The error has to be the whole output. An engine line or an echo would show that
        // something had started.
        EXPECT_EQ(lines, std::vector<std::string>{"mosaq: cannot read " + path + ": " + reason});
    }
}

// The command line: the size of the built-in display in either spelling,
// launch defaults as -KEY VALUE, and any other option or a second script
// refused with the usage before anything runs; --help prints the usage and
// what its words mean.
TEST_F(MosaqProgramTest, TheCommandLineTakesItsOptionsAndRefusesOthers) {
    // The command runs inside this folder, so the cases can name the script without a path.
    std::ofstream(folder + "/state.mosaq") << "state\nquit\n";
    const std::string usage = "usage: mosaq [--built-in WxH] [-KEY VALUE]... [SCRIPT | help [COMMAND]]";
    struct Case {
        const char* arguments;
        int status;
        const char* line;  // printed somewhere
    };
    // Options are checked before the script starts, wherever they stand: `--bogus` is refused
    // after a good option, and `-mosaq.gap` at the end lacks its value even though the script was
    // named before it. Naming the same script twice still counts as two.
    const Case cases[] = {
        {"--built-in 1024x640 state.mosaq", 0, "    \"Built-in Retina Display\" 0,0 1024\u00D7640,"},
        {"--built-in=1024x640 state.mosaq", 0, "    \"Built-in Retina Display\" 0,0 1024\u00D7640,"},
        {"-mosaq.gap 8 state.mosaq", 0, "> state"},
        {"--bogus state.mosaq", 2, "mosaq: unknown option '--bogus'"},
        {"--built-in=1024x640 --bogus state.mosaq", 2, "mosaq: unknown option '--bogus'"},
        {"state.mosaq -mosaq.gap", 2, "mosaq: '-mosaq.gap' needs a value, as -mosaq.gap 8"},
        {"state.mosaq --built-in", 2, "mosaq: --built-in needs a size, as 1024x640"},
        {"state.mosaq extra", 2, "mosaq: one script a run: 'extra' follows 'state.mosaq'"},
        {"state.mosaq state.mosaq", 2, "mosaq: one script a run: 'state.mosaq' follows 'state.mosaq'"},
        // Asked for, the usage comes with what its words mean, -KEY's value among them.
        {"--help", 0, "  -KEY VALUE       a launch default for the run"},
        {"-mosaq.gap 8 --help state.mosaq", 0, "  SCRIPT           the one script to run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // With an empty input, a run that took its commands from there would end at once and not
        // wait for someone to type.
        auto lines = runArguments(std::string(c.arguments) + " < /dev/null");
        // `status` holds what pclose returned, which is a wait status and not the exit code. The
        // code can be taken from it only after a normal exit, so that is asserted first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_TRUE(
            std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(c.line); }));
        const bool help = std::string_view(c.arguments).find("--help") != std::string_view::npos;
        // The condition reads as (refused or help) ? 1 : 0. A run that goes ahead does not print
        // the usage.
        EXPECT_EQ(count(lines, usage), c.status == 2 || help ? 1u : 0u);
        if (c.status == 2 || help) {
            EXPECT_EQ(count(lines, "> state"), 0u);
        }
    }
}

TEST_F(MosaqProgramTest, UpdatesStayWithinTheMajorVersionAndScheduledOnesWaitGently) {
    // The first check comes before a running version is set and is refused. With 1.4 running, the
    // feed offers 1.5 and 2.0, and 1.5 is the one found. The wait of 7200 seconds gives the `2
    // hours ago` in the status. The second feed has only 2.0, another major version, so the last
    // check finds no update.
    auto lines =
        run("update check\nupdate running 1.4/140\nupdate feed 1.5/150 2.0/200\nupdate check\nupdate scheduled\n"
            "update attend\nwait 7200s\nupdate status\nupdate feed 2.0/200\nupdate check\nquit\n");
    EXPECT_EQ(status, 0);
    const std::vector<std::string> expected = {
        "mosaq: line 1: updates are not configured in this build",
        "update: updater started",
        "update: update 1.5",
        "update status: Version 1.4 · an update is ready",
        "update status: Version 1.4 · checked 2 hours ago",
        "update: no update",
    };
    size_t at = 0;
    for (const auto& line : expected) {
        // Each search starts after the line found before it, so the expected lines must come in
        // this order, with any others in between. A line that is missing or too early leaves the
        // search at the end, and the assertion names it.
        const size_t found = static_cast<size_t>(std::find(lines.begin() + at, lines.end(), line) - lines.begin());
        ASSERT_LT(found, lines.size()) << "missing, or out of order: " << line;
        at = found + 1;
    }
}

}  // namespace
}  // namespace pellucor
