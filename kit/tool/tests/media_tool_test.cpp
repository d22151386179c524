// `pellucor nowplaying`, `pellucor lyrics` and `pellucor photos` run as the
// user would run them, against a fake media bridge, a loopback lyrics
// service and a generated photo folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "kit/media/images/tests/hand_made_pictures.h"
#include "kit/media/lyrics/tests/lyrics_test_service.h"
#include "kit/media/photos/tests/photo_test_folder.h"
#include "kit/tool/tests/pellucor_run.h"
#include "kit/tool/tool_command.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

class MediaToolTest : public ::testing::Test {
  protected:
    DevToolRun run(const std::vector<std::string>& arguments) const {
        return runPellucor(arguments, {{"HOME", temporary.path()}, {"XDG_RUNTIME_DIR", temporary.path()}});
    }
    // A file that does not exist reads as empty text, so a caller for whom that matters has to
    // check for it.
    std::string file(const std::string& name) const {
        std::ifstream in(temporary / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A media bridge standing in for the interpreter that loads it: it
    // reports two players and copies the command lines it is sent.
    std::vector<std::string> bridge() const {
        const std::string path = temporary / "bridge";
        // Prints one snapshot, then becomes cat, which copies what the tool sends until the tool
        // closes the pipe. Opening input empties it at each start, so it holds the commands of the
        // latest run alone.
        std::ofstream(path) << "#!/bin/sh\n"
                               "echo '{\"players\":[{\"key\":\"p1\",\"title\":\"First\",\"artist\":\"Band\","
                               "\"app\":\"Player\",\"playing\":true,\"commands\":[0,1,4,5,24],\"duration\":215,"
                               "\"elapsed\":65},{\"key\":\"p2\",\"title\":\"Second\"}],\"current\":\"p1\"}'\n"
                               "exec cat > '"
                            << temporary / "input"
                            << "'\n";
        ::chmod(path.c_str(), 0755);
        // The script takes the interpreter's place and ignores its arguments, so the library is
        // named here but does not have to exist.
        return {"--perl", path, "--bridge", temporary / "PellucorMediaBridge.dylib"};
    }

    platform::testing::TemporaryFolder temporary;
};

TEST_F(MediaToolTest, NowPlayingPrintsTheBridgesPlayersAndSendsItCommands) {
    // Writes the bridge anew and puts its options after the command's own words, so each call
    // starts from the same two players.
    const auto with = [&](std::vector<std::string> arguments) {
        const auto helper = bridge();
        arguments.insert(arguments.end(), helper.begin(), helper.end());
        return run(arguments);
    };
    auto output = with({"nowplaying"});
    EXPECT_TRUE(output.succeeded()) << output.errors;
    // 65 seconds is 1:05 and 215 is 3:35. The last digit may run to 9, because the position of a
    // playing title moves on while the tool works. The second player gave no artist, app, times or
    // playing state, so its row is just a paused title.
    EXPECT_THAT(output.output, ::testing::MatchesRegex("\\* playing First — Band · Player \\(1:0[5-9] of 3:35\\)\n"
                                                       "  paused  Second\n"));
    EXPECT_TRUE(with({"nowplaying", "seek", "200"}).succeeded());
    // The command goes to p1, the player the snapshot calls current, with the position written to
    // two decimals. Comparing the whole file also shows that nothing else was sent.
    EXPECT_EQ(file("input"), "seek p1 200.00\n");
    EXPECT_TRUE(with({"nowplaying", "next"}).succeeded());
    // The number sent for next, 4, and the 1 for pause below are both among the commands p1 says
    // it accepts.
    EXPECT_EQ(file("input"), "cmd p1 4\n");
    EXPECT_TRUE(with({"nowplaying", "pause"}).succeeded());
    EXPECT_EQ(file("input"), "cmd p1 1\n");
    const auto json = nlohmann::json::parse(with({"--json", "nowplaying"}).output);
    EXPECT_EQ(json["sources"][0]["backward"], "backward.fill");
    EXPECT_EQ(json["sources"].size(), 2u);
}

TEST_F(MediaToolTest, AWatchPrintsItsFirstSnapshotOnce) {
    auto arguments = bridge();
    arguments.insert(arguments.begin(), "nowplaying");
    auto watcher = platform::ChildProcess::spawn(
        pellucorWatching(arguments, {{"HOME", temporary.path()}, {"XDG_RUNTIME_DIR", temporary.path()}}));
    ASSERT_TRUE(watcher);
    std::string seen;
    char chunk[512];
    ssize_t count = 0;
    // Reads up to the last row of the first snapshot, so the interrupt comes after a complete
    // printing and not in the middle of one.
    while (seen.find("  paused  Second\n") == std::string::npos &&
           (count = ::read(watcher->standardOutput(), chunk, sizeof chunk)) > 0)
        seen.append(chunk, static_cast<size_t>(count));
    ::kill(watcher->pid(), SIGINT);
    // Drains the pipe to its end, so that a snapshot printed again on the way out is caught too.
    while ((count = ::read(watcher->standardOutput(), chunk, sizeof chunk)) > 0)
        seen.append(chunk, static_cast<size_t>(count));
    ASSERT_TRUE(watcher->waitFor(10));
    // A second printing would put the last place of the title after the first.
    EXPECT_EQ(seen.find("Second"), seen.rfind("Second")) << seen;
}

TEST_F(MediaToolTest, ABridgeThatIgnoresTerminationDoesNotOutliveTheRun) {
    const std::string path = temporary / "bridge";
    // The trap makes the shell ignore SIGTERM, and the sleep it starts inherits that, so asking
    // politely does not end the loop. The pid is written before the snapshot, so it is on file
    // once the tool has something to print.
    std::ofstream(path) << "#!/bin/sh\ntrap '' TERM\necho $$ > '" << temporary / "pid"
                        << "'\necho '{\"players\":[{\"key\":\"k\",\"title\":\"T\",\"playing\":true}]}'\n"
                           "while :; do sleep 1; done\n";
    ::chmod(path.c_str(), 0755);
    const auto output = run({"nowplaying", "--perl", path, "--bridge", temporary / "PellucorMediaBridge.dylib"});
    EXPECT_TRUE(output.succeeded()) << output.errors;
    EXPECT_EQ(output.output, "* playing T\n");
    const std::string pid = file("pid");
    // stoi throws on an empty text, so a bridge that left no pid has to stop the test here.
    ASSERT_FALSE(pid.empty());
    // Signal 0 delivers nothing and just asks whether the pid exists. A process that has died but
    // was not waited for still counts as existing, so the bridge has to be reaped as well as
    // killed.
    EXPECT_NE(::kill(std::stoi(pid), 0), 0);
}

TEST_F(MediaToolTest, NowPlayingWithoutAHelperShowsNothing) {
    // Neither the helper nor its script runner can be had, and the wait is cut to 0.2 seconds. For
    // a mere look that is an ordinary answer with status 0.
    const auto output = run({"nowplaying", "--wait", "0.2", "--script-runner", temporary / "missing"});
    EXPECT_TRUE(output.succeeded()) << output.errors;
    EXPECT_EQ(output.output, "nothing playing\n");
    EXPECT_EQ(run({"nowplaying", "seek"}).status, exitUsage);
    // A command needs a player to receive it, so the same lack that is harmless for a look is a
    // failure here.
    EXPECT_EQ(run({"nowplaying", "next", "--wait", "0", "--script-runner", temporary / "missing"}).status, exitFailure);
}

TEST_F(MediaToolTest, LyricsPrintsTimedLines) {
    // Answers searches alone and gives 404 for other paths, so the lyrics must be found by way of
    // the search.
    testing::LyricsTestService service([](const std::string& target) -> std::pair<int, std::string> {
        if (target.starts_with("/api/search"))
            return {200, R"([{"duration":200,"syncedLyrics":"[00:01.50]Hello\n[01:02.00]World"}])"};
        return {404, ""};
    });
    // The song asked for lasts 201 seconds and the one offered 200, so a difference of one second
    // must still count as a match.
    auto output = run({"lyrics", "Song", "Band", "--duration", "201", "--service", service.baseURL()});
    EXPECT_TRUE(output.succeeded()) << output.errors;
    // Minutes lose their leading zero, 00:01.50 becoming 0:01.50, while seconds keep two digits
    // and their hundredths.
    EXPECT_EQ(output.output, "[0:01.50] Hello\n[1:02.00] World\n");
    EXPECT_EQ(run({"lyrics", "Song"}).status, exitUsage);
    // A service address that does not parse is a mistake of the command, sending nothing.
    output = run({"lyrics", "Song", "Band", "--service", "notaurl"});
    EXPECT_EQ(output.status, exitUsage);
    EXPECT_THAT(output.errors, ::testing::StartsWith("pellucor: --service needs an http or https address\n"));
}

TEST_F(MediaToolTest, LyricsReportsAServiceFailure) {
    testing::LyricsTestService service([](const std::string&) -> std::pair<int, std::string> { return {500, ""}; });
    auto output = run({"lyrics", "Song", "Band", "--service", service.baseURL()});
    EXPECT_EQ(output.status, exitFailure);
    EXPECT_EQ(output.errors, "pellucor: lyrics service answered 500\n");
    // Each answer redirects to a path that redirects again, so the run ends only if the tool
    // limits how many it follows.
    testing::LyricsTestService looping([](const std::string&) { return testing::LyricsTestReply::redirect("/api/x"); });
    output = run({"lyrics", "Song", "Band", "--service", looping.baseURL()});
    EXPECT_EQ(output.status, exitFailure);
    const std::string host = looping.baseURL().substr(7, looping.baseURL().size() - 11);
    EXPECT_EQ(output.errors, "pellucor: the lyrics service at " + host + " redirected too many times\n");
}

TEST_F(MediaToolTest, PhotosListsInNameOrderAndRunsASlideshow) {
    testing::PhotoTestFolder photos;
    photos.png("img10.png", 40, 20);
    photos.png("img2.png", 40, 20);
    photos.junk("notes.txt");
    auto output = run({"photos", photos.path()});
    EXPECT_TRUE(output.succeeded()) << output.errors;
    // Numbers in names compare by value, so 2 comes before 10, where plain text order would put
    // img10 first. The text file is passed over without a word.
    EXPECT_EQ(output.output, "img2.png\nimg10.png\n2 photos\n");
    output = run({"photos", photos.path(), "--slideshow"});
    EXPECT_TRUE(output.succeeded()) << output.errors;
    // The slideshow shows five pictures and ends by itself. Which one comes first is left open, so
    // the pattern accepts either name in each row.
    EXPECT_THAT(output.output, ::testing::MatchesRegex("(showing img(2|10)\\.png \\(40×20\\)\n){5}"));
    // Never the same photo twice in a row.
    EXPECT_EQ(output.output.find("img2.png (40×20)\nshowing img2.png"), std::string::npos);
    EXPECT_EQ(output.output.find("img10.png (40×20)\nshowing img10.png"), std::string::npos);
    EXPECT_EQ(run({"photos", photos.folder / "missing"}).status, exitFailure);
}

TEST_F(MediaToolTest, PhotosLeftOutForTheirFileSizeAreNamed) {
    testing::PhotoTestFolder photos;
    // A flat 4K wallpaper of a few bytes would hold 33 MB: past what a file
    // of its size may; its half-size twin and a 4K PNG are listed.
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(photos.folder / name, std::ios::binary) << bytes;
    };
    // 3840 by 2160 at 4 bytes a pixel is 33,177,600 bytes. The half-size picture needs a quarter
    // of that, 8,294,400, and stays within the bound.
    write("flat-4k.webp", testing::flatLosslessWebp(3840, 2160));
    write("flat.webp", testing::flatLosslessWebp(1920, 1080));
    write("flat-4k-too.webp", testing::flatLosslessWebp(3840, 2160));
    // Has the first four letters of a WebP file and nothing more. It is neither listed nor named
    // among those left out, since that message is for size alone.
    write("broken.webp", "RIFF");
    photos.png("flat-4k.png", 3840, 2160);
    auto output = run({"photos", photos.path()});
    EXPECT_TRUE(output.succeeded()) << output.errors;
    EXPECT_EQ(output.output, "flat-4k.png\nflat.webp\n2 photos\n");
    // Named in sorted order and not as written: the two names part after flat-4k, where a hyphen
    // sorts before a dot.
    EXPECT_EQ(output.errors,
              "pellucor: not listed: flat-4k-too.webp, flat-4k.webp (more pixels than a file of its size may hold)\n");
    output = run({"--json", "photos", photos.path()});
    EXPECT_NE(output.output.find(R"("leftOut":["flat-4k-too.webp","flat-4k.webp"])"), std::string::npos)
        << output.output;
}

TEST_F(MediaToolTest, PhotoNamesPrintOnOneLineAsText) {
    testing::PhotoTestFolder photos;
    photos.png("a new\nline.png", 40, 20);
    photos.png("b\ttab.png", 40, 20);
    // These two bytes are not valid UTF-8, so each must print as its own escape, while the
    // accented letters of the next name are valid and print unchanged.
    photos.png("c\xff\xfe.png", 40, 20);
    photos.png("d\u00e9t\u00e9.png", 40, 20);
    auto output = run({"photos", photos.path()});
    EXPECT_TRUE(output.succeeded()) << output.errors;
    EXPECT_EQ(output.output, "a new\\x0aline.png\nb\\x09tab.png\nc\\xff\\xfe.png\nd\u00e9t\u00e9.png\n4 photos\n");
    // With one photo left, the slideshow's first line is certain, and the escaped name can be
    // checked there too.
    std::filesystem::remove(photos.folder / "b\ttab.png");
    std::filesystem::remove(photos.folder / "c\xff\xfe.png");
    std::filesystem::remove(photos.folder / "d\u00e9t\u00e9.png");
    output = run({"photos", photos.path(), "--slideshow"});
    EXPECT_THAT(output.output, ::testing::StartsWith("showing a new\\x0aline.png (40×20)\n"));
}

}  // namespace
}  // namespace pellucor::kit
